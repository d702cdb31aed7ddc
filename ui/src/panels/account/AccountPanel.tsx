import "./account.css";
import {
  Cloud,
  CloudDownload,
  CloudUpload,
  Info,
  LogIn,
  LogOut,
  RefreshCw,
  ShieldCheck,
  TriangleAlert,
} from "lucide-react";
import { useCallback, useEffect, useRef, type FormEvent } from "react";
import { actions, useWorkbench } from "../../app/store";
import { accountText, type AccountTextKey } from "../../i18n/account";
import { avatarLetter, canSubmit, MIN_PASSWORD } from "../../state/accountFlows";

const account = actions.account;

function useAccountText() {
  const locale = useWorkbench((s) => s.locale);
  return useCallback(
    (key: AccountTextKey, detail?: string) => accountText(locale, key, detail),
    [locale],
  );
}

function GoogleMark() {
  return (
    <svg className="account-provider-mark" viewBox="0 0 24 24" aria-hidden>
      <path
        fill="#4285f4"
        d="M21.6 12.2c0-.7-.1-1.4-.2-2H12v3.8h5.4a4.6 4.6 0 0 1-2 3v2.5h3.2c1.9-1.7 3-4.3 3-7.3z"
      />
      <path
        fill="#34a853"
        d="M12 22c2.7 0 5-.9 6.6-2.5l-3.2-2.5c-.9.6-2 1-3.4 1-2.6 0-4.8-1.8-5.6-4.1H3.1v2.6A10 10 0 0 0 12 22z"
      />
      <path fill="#fbbc05" d="M6.4 13.9a6 6 0 0 1 0-3.8V7.5H3.1a10 10 0 0 0 0 9z" />
      <path
        fill="#ea4335"
        d="M12 6c1.5 0 2.8.5 3.8 1.5l2.9-2.9A10 10 0 0 0 3.1 7.5l3.3 2.6C7.2 7.8 9.4 6 12 6z"
      />
    </svg>
  );
}

function MicrosoftMark() {
  return (
    <svg className="account-provider-mark" viewBox="0 0 24 24" aria-hidden>
      <rect x="2" y="2" width="9.5" height="9.5" fill="#f25022" />
      <rect x="12.5" y="2" width="9.5" height="9.5" fill="#7fba00" />
      <rect x="2" y="12.5" width="9.5" height="9.5" fill="#00a4ef" />
      <rect x="12.5" y="12.5" width="9.5" height="9.5" fill="#ffb900" />
    </svg>
  );
}

function SignedIn() {
  const text = useAccountText();
  const user = useWorkbench((s) => s.accountUser);
  const busy = useWorkbench((s) => s.authBusy);
  if (user === null) return null;
  return (
    <>
      <div className="account-card account-profile">
        <span className="account-avatar" aria-hidden>
          {avatarLetter(user.email)}
        </span>
        <div className="account-profile-text">
          <strong className="account-email">{user.email}</strong>
          <span className="account-muted">
            {text("active")}
            {user.provider === "" ? text("emailProvider") : user.provider}
          </span>
        </div>
        <button
          type="button"
          className="account-button"
          disabled={busy}
          onClick={() => void account.signOutAccount()}
        >
          <LogOut size={14} aria-hidden />
          {text("signOut")}
        </button>
      </div>
      <div className="account-card account-sync">
        <p className="account-sync-note">
          <RefreshCw size={16} aria-hidden />
          <span>{text("syncNote")}</span>
        </p>
        <div className="account-sync-buttons">
          <button
            type="button"
            className="account-button primary"
            disabled={busy}
            onClick={() => void account.saveToCloud()}
          >
            <CloudUpload size={14} aria-hidden />
            {text("save")}
          </button>
          <button
            type="button"
            className="account-button"
            disabled={busy}
            onClick={() => void account.loadFromCloud()}
          >
            <CloudDownload size={14} aria-hidden />
            {text("load")}
          </button>
        </div>
      </div>
    </>
  );
}

function SignedOut() {
  const text = useAccountText();
  const mode = useWorkbench((s) => s.authMode);
  const email = useWorkbench((s) => s.authEmail);
  const password = useWorkbench((s) => s.authPassword);
  const busy = useWorkbench((s) => s.authBusy);
  const submittable = canSubmit({ authBusy: busy, authEmail: email, authPassword: password });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (submittable) void account.signInWithEmail();
  };
  return (
    <div className="account-card account-auth">
      <div className="account-modes" role="group">
        {(["login", "register"] as const).map((each) => (
          <button
            key={each}
            type="button"
            className={`account-mode${each === mode ? " current" : ""}`}
            aria-pressed={each === mode}
            onClick={() => account.setAuthMode(each)}
          >
            {text(each === "login" ? "modeLogin" : "modeRegister")}
          </button>
        ))}
      </div>
      <form className="account-form" onSubmit={submit}>
        <label className="account-field">
          <span>{text("emailLabel")}</span>
          <input
            type="email"
            name="email"
            required
            autoComplete="email"
            placeholder={text("emailPlaceholder")}
            value={email}
            onChange={(event) => account.setAuthEmail(event.target.value)}
          />
        </label>
        <label className="account-field">
          <span>{text("passwordLabel")}</span>
          <input
            type="password"
            name="password"
            required
            minLength={MIN_PASSWORD}
            autoComplete={mode === "login" ? "current-password" : "new-password"}
            placeholder={text("passwordPlaceholder")}
            value={password}
            onChange={(event) => account.setAuthPassword(event.target.value)}
          />
        </label>
        <button
          type="submit"
          className="account-button primary account-submit"
          disabled={!submittable}
        >
          <LogIn size={15} aria-hidden />
          {busy ? text("wait") : text(mode === "login" ? "submitLogin" : "submitRegister")}
        </button>
      </form>
      <div className="account-separator">
        <span>{text("providers")}</span>
      </div>
      <div className="account-providers">
        {(
          [
            ["google", "Google ", <GoogleMark key="mark" />],
            ["azure", "Microsoft ", <MicrosoftMark key="mark" />],
          ] as const
        ).map(([provider, name, mark]) => (
          <button
            key={provider}
            type="button"
            className="account-provider"
            data-provider={provider}
            disabled={busy}
            onClick={() => void account.signInWithProvider(provider)}
          >
            {mark}
            <span className="account-provider-text">
              <strong>{name}</strong>
              <span className="account-muted">{text("viaBrowser")}</span>
            </span>
          </button>
        ))}
      </div>
      <p className="account-note">
        <Info size={14} aria-hidden />
        <span>{text("providersNote")}</span>
      </p>
    </div>
  );
}

/** The account page of the settings dialog: sign-in, profile and the preference sync. */
export function AccountPanel() {
  const text = useAccountText();
  const service = useWorkbench((s) => s.accountService);
  const configError = useWorkbench((s) => s.accountConfigError);
  const signedIn = useWorkbench((s) => s.accountUser !== null);
  const message = useWorkbench((s) => s.authMessage);
  const status = useRef<HTMLDivElement>(null);

  useEffect(() => {
    void account.openAccountPage();
    return account.closeAccountPage;
  }, []);

  // A new status text is brought into view: in a low window it sits below the dialog's fold.
  useEffect(() => {
    status.current?.scrollIntoView({ block: "nearest" });
  }, [message]);

  return (
    <div className="account-panel">
      <div className="account-card account-header">
        <span className="account-header-icon">
          <Cloud size={20} aria-hidden />
        </span>
        <div className="account-header-text">
          <h3>Veltrane Cloud</h3>
          <span className="account-muted">{text("subtitle")}</span>
        </div>
        {service !== "pending" && (
          <span className={`account-pill${service === "ready" ? " on" : ""}`}>
            {service === "ready" && <ShieldCheck size={13} aria-hidden />}
            {text(service === "ready" ? "connected" : "notConfigured")}
          </span>
        )}
      </div>
      {service === "off" && (
        <>
          {configError !== "" && (
            <p className="account-line account-error" role="alert">
              <TriangleAlert size={15} aria-hidden />
              <span>{text("configError", configError)}</span>
            </p>
          )}
          <p className="account-line">
            <Info size={15} aria-hidden />
            <span>{text("notConfiguredHint")}</span>
          </p>
        </>
      )}
      {service === "ready" && (signedIn ? <SignedIn /> : <SignedOut />)}
      {message !== null && (
        <div className="account-status" role="status" ref={status}>
          {"key" in message ? text(message.key, message.detail) : message.text}
        </div>
      )}
      <p className="account-footnote">
        {text("footnoteBefore")}
        <code>supabase</code>
        {text("footnoteAfter")}
      </p>
    </div>
  );
}
