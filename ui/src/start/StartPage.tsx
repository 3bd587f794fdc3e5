import { splitPath } from "../lib/paths";
import { Icon } from "../widgets/Icon";
import { Spinner } from "../widgets/controls";

export interface StartPageProps {
  hover: boolean;
  opening: string | null;
  recent: string[];
  onChoose: () => void;
  onOpen: (path: string) => void;
  onForget: (path: string) => void;
  onPictures: () => void;
}

export function StartPage({ hover, opening, recent, onChoose, onOpen, onForget, onPictures }: StartPageProps) {
  return (
    <div className="start">
      <div className="start__col">
        <h1 className="start__title">Edit any PDF, right here.</h1>
        <p className="start__sub">
          Change the text in its own font, add text, highlight, sign, and sort pages. Nothing leaves this computer.
        </p>
        {opening ? (
          <div className="drop drop--busy">
            <Spinner size={22} />
            <span>{opening}</span>
          </div>
        ) : (
          <button type="button" className={hover ? "drop drop--hover" : "drop"} onClick={onChoose}>
            <span className="drop__icon">
              <Icon name="file-plus" size={30} />
            </span>
            <span className="drop__main">{hover ? "Drop it to open it" : "Drop a PDF here"}</span>
            <span className="drop__sub">
              or <u>choose one</u> · Ctrl+O
            </span>
          </button>
        )}
        <div className="start__row">
          {recent.length > 0 && (
            <div className="card recent">
              <div className="card__title">Recent</div>
              <ul className="recent">
                {recent.map((path) => {
                  const { folder, name } = splitPath(path);
                  return (
                    <li key={path}>
                      <button type="button" className="recent__item" title={path} onClick={() => onOpen(path)}>
                        <Icon name="file" size={18} />
                        <span className="recent__name">{name}</span>
                        <span className="recent__folder">{folder}</span>
                      </button>
                      <button
                        type="button"
                        className="recent__forget"
                        title="Forget it"
                        aria-label={`Forget ${name}`}
                        onClick={() => onForget(path)}
                      >
                        <Icon name="close" size={13} />
                      </button>
                    </li>
                  );
                })}
              </ul>
            </div>
          )}
          <div className="card tools-card">
            <div className="card__title">More</div>
            <button type="button" className="tool-link" onClick={onPictures}>
              <Icon name="image" size={20} />
              <span>
                <b>Make a PDF from pictures</b>
                <span className="muted small">Scans or photos, one a page</span>
              </span>
            </button>
          </div>
        </div>
        <p className="start__foot">
          <Icon name="shield" size={15} /> Works offline. Your documents are never uploaded.
        </p>
      </div>
    </div>
  );
}
