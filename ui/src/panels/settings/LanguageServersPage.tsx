import { useEffect, useState } from "react";
import { RotateCw } from "lucide-react";
import { actions, useText, useWorkbench } from "../../app/store";
import type { LspServer } from "../../services/commands";
import { fillIn } from "../../state/gitWork";
import { formatCommandLine } from "../../state/serverCommandLine";
import { Switch } from "./controls";

// The language servers in the settings: each known server, found or not and where, on or off, the
// command it starts with, and a restart.

function ServerCard({ server }: { server: LspServer }) {
  const text = useText();
  const overrides = useWorkbench((s) => s.languageServers);
  const off = useWorkbench((s) => s.languageServersOff.includes(server.id));
  const chosen = overrides[server.id];
  const [line, setLine] = useState(chosen === undefined ? "" : formatCommandLine(chosen));
  const [error, setError] = useState<string | null>(null);
  const apply = () => {
    const failure = actions.languageServers.setServerCommand(server.id, line);
    setError(failure === null ? null : text(failure));
  };
  const where = server.found
    ? fillIn(text("lsp.found"), { path: server.path ?? server.command[0] })
    : (server.missing ?? text("lsp.notFound"));
  return (
    <div className="settings-row lsp-server" data-server={server.id}>
      <div className="settings-row-text">
        <div className="settings-row-label">
          {server.name}
          <span className="lsp-server-languages">{server.languages.join(", ")}</span>
        </div>
        <div className={`settings-row-help lsp-server-where${server.found ? "" : " missing"}`}>
          {where}
        </div>
        <form
          className="lsp-server-command"
          onSubmit={(event) => {
            event.preventDefault();
            apply();
          }}
        >
          <input
            className="lsp-server-input"
            aria-label={`${text("lsp.command")}: ${server.name}`}
            placeholder={formatCommandLine(server.command)}
            title={text("lsp.commandHelp")}
            spellCheck={false}
            value={line}
            onChange={(event) => {
              setLine(event.target.value);
              setError(null);
            }}
          />
          <button type="submit" className="settings-button">
            {text("lsp.apply")}
          </button>
          <button
            type="button"
            className="settings-button"
            title={text("lsp.restart")}
            disabled={off || !server.found}
            onClick={() => actions.languageServers.restartServer(server.id)}
          >
            <RotateCw size={13} aria-hidden /> {text("lsp.restart")}
          </button>
        </form>
        {error !== null && (
          <div className="lsp-server-error" role="alert">
            {error}
          </div>
        )}
      </div>
      <div className="settings-row-control">
        <Switch
          label={`${text("lsp.enabled")}: ${server.name}`}
          on={!off}
          onChange={(on) => actions.languageServers.setServerEnabled(server.id, on)}
        />
      </div>
    </div>
  );
}

export function LanguageServersPage() {
  const text = useText();
  const servers = useWorkbench((s) => s.lspServerList);
  useEffect(() => {
    void actions.languageServers.loadServerList();
  }, []);
  if (servers === null) return <p className="settings-note">{text("lsp.searching")}</p>;
  if (servers.length === 0) return <p className="settings-note">{text("lsp.none")}</p>;
  return (
    <>
      {servers.map((server) => (
        <ServerCard key={server.id} server={server} />
      ))}
    </>
  );
}
