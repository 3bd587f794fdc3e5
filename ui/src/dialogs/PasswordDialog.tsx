import { useState } from "react";
import { Button } from "../widgets/controls";
import { Dialog } from "../widgets/Dialog";

export interface PasswordDialogProps {
  name: string;
  error: string | null;
  onClose: () => void;
  onDone: (password: string) => void;
}

export function PasswordDialog({ name, error, onClose, onDone }: PasswordDialogProps) {
  const [password, setPassword] = useState("");
  // Blanks count: a password of one blank is a password.
  const submit = () => {
    if (password !== "") onDone(password);
  };
  return (
    <Dialog
      title="This PDF has a password"
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" icon="lock" disabled={password === ""} onClick={submit}>
            Open
          </Button>
        </>
      }
    >
      <form
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <p>
          Type the password for <b>{name}</b>.
        </p>
        <input
          className="input"
          type="password"
          aria-label="Password"
          autoComplete="off"
          value={password}
          onChange={(e) => setPassword(e.target.value)}
        />
        {error !== null && <p className="form-error">{error}</p>}
        <p className="muted small">The edited copy is saved without the password.</p>
      </form>
    </Dialog>
  );
}
