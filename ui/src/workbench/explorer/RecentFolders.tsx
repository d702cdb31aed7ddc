import { Clock, Folder, Server } from "lucide-react";
import { actions, useWorkbench } from "../../app/store";
import { isRemoteUri, recentLabel } from "../../state/remote";

/** The recent folders, shown while no folder is open. */
export function RecentFolders() {
  const recent = useWorkbench((s) => s.recentFolders);
  if (recent.length === 0) return null;
  return (
    <div className="recent-block">
      <div className="recent-heading">
        <Clock size={13} aria-hidden />
        <span>Недавние проекты</span>
      </div>
      {recent.map((path) => (
        <button
          key={path}
          type="button"
          className="recent-folder"
          title={path}
          onClick={() => void actions.explorer.openRecentFolder(path)}
        >
          {isRemoteUri(path) ? (
            <Server size={14} className="tree-folder-icon" aria-hidden />
          ) : (
            <Folder size={14} className="tree-folder-icon" aria-hidden />
          )}
          <span className="recent-path">{recentLabel(path)}</span>
        </button>
      ))}
    </div>
  );
}
