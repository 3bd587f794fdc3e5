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
  const submit = () => {
    if (password !== "") onDone(password);
  };
  return (
    <Dialog
      title="This PDF is locked"
      onClose={onClose}
      actions={
        <>
          <Button variant="ghost" onClick={onClose}>
            Cancel
          </Button>
          <Button variant="primary" disabled={password === ""} onClick={submit}>
            Open
          </Button>
        </>
      }
    >
      <p>Type the password of {name}.</p>
      <input
        className="input"
        type="password"
        aria-label="Password"
        value={password}
        onChange={(e) => setPassword(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") submit();
        }}
      />
      {error && <p className="form-error">{error}</p>}
    </Dialog>
  );
}
