import { Button } from "../widgets/controls";
import { Dialog } from "../widgets/Dialog";

export function LeaveDialog({ onStay, onLeave }: { onStay: () => void; onLeave: () => void }) {
  return (
    <Dialog
      title="Leave the changes unsaved?"
      onClose={onStay}
      actions={
        <>
          <Button variant="ghost" onClick={onStay}>
            Keep editing
          </Button>
          <Button variant="danger" onClick={onLeave} autoFocus>
            Leave them
          </Button>
        </>
      }
    >
      <p>The changes to this PDF are not saved yet. Save first, or leave them out.</p>
    </Dialog>
  );
}
