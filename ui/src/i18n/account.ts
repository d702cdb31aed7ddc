import type { Locale } from "./locale";

// The account page of the settings dialog and the preference sync. "{detail}" stands for the
// account service's own message, shown unchanged.
const ru = {
  subtitle: "Профиль и синхронизация настроек между компьютерами",
  connected: "Supabase подключён",
  notConfigured: "Не настроено",
  notConfiguredHint:
    "Учётная запись не настроена: укажи адрес проекта Supabase (url) и публичный ключ (publishableKey) в файле account.json в папке данных программы и перезапусти программу.",
  configError: "Настройки учётной записи не прочитаны: {detail}",
  active: "Аккаунт активен · ",
  emailProvider: "Email",
  signOut: " Выйти",
  syncNote:
    "Синхронизируются только настройки редактора и оформления. Файлы, терминал и код остаются локально.",
  save: " Сохранить в облако",
  load: " Загрузить настройки",
  modeLogin: "Вход",
  modeRegister: "Регистрация",
  emailLabel: "Электронная почта",
  emailPlaceholder: "name@example.com",
  passwordLabel: "Пароль",
  passwordPlaceholder: "Введите пароль",
  wait: "Подождите...",
  submitLogin: "Войти",
  submitRegister: "Создать аккаунт",
  providers: "Вход через провайдеров",
  viaBrowser: "Войти через браузер",
  providersNote:
    " Google и Microsoft требуют включённых провайдеров в Supabase и разрешённого адреса возврата http://127.0.0.1:47839/callback. Без настройки провайдера вход завершится ошибкой.",
  footnoteBefore: "Для хранения настроек запусти SQL-файл из папки ",
  footnoteAfter: " в SQL Editor. Доступ к строкам ограничен RLS.",
  signedIn: "Вход выполнен. Теперь можно синхронизировать настройки.",
  confirmEmail: "Проверь почту и подтверди регистрацию. Затем войди.",
  openingBrowser: "Открываем браузер для входа...",
  signInFailed: "Ошибка входа: {detail} Проверь OAuth Providers и Redirect URLs в Supabase.",
  noAddress:
    "Ошибка входа: Supabase не вернул ссылку для входа Проверь OAuth Providers и Redirect URLs в Supabase.",
  timedOut:
    "Ошибка входа: Время входа истекло или вход отменён Проверь OAuth Providers и Redirect URLs в Supabase.",
  signedOut: "Вы вышли из аккаунта. Локальные настройки сохранены.",
  saveFailed: "Не удалось сохранить: {detail}. Проверь SQL из папки supabase.",
  saved: "Настройки сохранены в Supabase.",
  loadFailed: "Не удалось загрузить: {detail}",
  nothingStored: "В облаке пока нет сохранённых настроек.",
  applied: "Облачные настройки применены.",
};

export const accountTexts: Record<Locale, typeof ru> = {
  ru,
  uk: {
    subtitle: "Профіль і синхронізація налаштувань між комп'ютерами",
    connected: "Supabase підключено",
    notConfigured: "Не налаштовано",
    notConfiguredHint:
      "Обліковий запис не налаштовано: вкажи адресу проєкту Supabase (url) і публічний ключ (publishableKey) у файлі account.json у теці даних програми та перезапусти програму.",
    configError: "Налаштування облікового запису не прочитано: {detail}",
    active: "Акаунт активний · ",
    emailProvider: "Email",
    signOut: " Вийти",
    syncNote:
      "Синхронізуються лише налаштування редактора та оформлення. Файли, термінал і код залишаються локально.",
    save: " Зберегти в хмару",
    load: " Завантажити налаштування",
    modeLogin: "Вхід",
    modeRegister: "Реєстрація",
    emailLabel: "Електронна пошта",
    emailPlaceholder: "name@example.com",
    passwordLabel: "Пароль",
    passwordPlaceholder: "Введіть пароль",
    wait: "Зачекайте...",
    submitLogin: "Увійти",
    submitRegister: "Створити акаунт",
    providers: "Вхід через провайдерів",
    viaBrowser: "Увійти через браузер",
    providersNote:
      " Google і Microsoft потребують увімкнених провайдерів у Supabase та дозволеної адреси повернення http://127.0.0.1:47839/callback. Без налаштування провайдера вхід завершиться помилкою.",
    footnoteBefore: "Щоб зберігати налаштування, запусти SQL-файл із теки ",
    footnoteAfter: " у SQL Editor. Доступ до рядків обмежено RLS.",
    signedIn: "Вхід виконано. Тепер можна синхронізувати налаштування.",
    confirmEmail: "Перевір пошту та підтвердь реєстрацію. Потім увійди.",
    openingBrowser: "Відкриваємо браузер для входу...",
    signInFailed: "Помилка входу: {detail} Перевір OAuth Providers і Redirect URLs у Supabase.",
    noAddress:
      "Помилка входу: Supabase не повернув посилання для входу Перевір OAuth Providers і Redirect URLs у Supabase.",
    timedOut:
      "Помилка входу: Час входу минув або вхід скасовано Перевір OAuth Providers і Redirect URLs у Supabase.",
    signedOut: "Ви вийшли з акаунта. Локальні налаштування збережено.",
    saveFailed: "Не вдалося зберегти: {detail}. Перевір SQL із теки supabase.",
    saved: "Налаштування збережено в Supabase.",
    loadFailed: "Не вдалося завантажити: {detail}",
    nothingStored: "У хмарі ще немає збережених налаштувань.",
    applied: "Хмарні налаштування застосовано.",
  },
  en: {
    subtitle: "Profile and settings sync between computers",
    connected: "Supabase connected",
    notConfigured: "Not configured",
    notConfiguredHint:
      "The account is not configured: put the Supabase project address (url) and publishable key (publishableKey) in the file account.json in the program's data folder, then restart the program.",
    configError: "The account settings could not be read: {detail}",
    active: "Account active · ",
    emailProvider: "Email",
    signOut: " Sign out",
    syncNote:
      "Only the editor and appearance settings are synced. Files, terminal and code stay on this computer.",
    save: " Save to cloud",
    load: " Load settings",
    modeLogin: "Sign in",
    modeRegister: "Register",
    emailLabel: "E-mail",
    emailPlaceholder: "name@example.com",
    passwordLabel: "Password",
    passwordPlaceholder: "Enter password",
    wait: "Please wait...",
    submitLogin: "Sign in",
    submitRegister: "Create account",
    providers: "Sign in with a provider",
    viaBrowser: "Sign in in the browser",
    providersNote:
      " Google and Microsoft need the providers enabled in Supabase and the redirect address http://127.0.0.1:47839/callback allowed. Without that setup the sign-in ends with an error.",
    footnoteBefore: "To store settings, run the SQL file from the folder ",
    footnoteAfter: " in the SQL Editor. Row access is restricted by RLS.",
    signedIn: "Signed in. You can now sync your settings.",
    confirmEmail: "Check your mail and confirm the registration. Then sign in.",
    openingBrowser: "Opening the browser to sign in...",
    signInFailed: "Sign-in error: {detail} Check OAuth Providers and Redirect URLs in Supabase.",
    noAddress:
      "Sign-in error: Supabase returned no sign-in link Check OAuth Providers and Redirect URLs in Supabase.",
    timedOut:
      "Sign-in error: The sign-in timed out or was cancelled Check OAuth Providers and Redirect URLs in Supabase.",
    signedOut: "You have signed out. Local settings are kept.",
    saveFailed: "Could not save: {detail}. Check the SQL from the supabase folder.",
    saved: "Settings saved to Supabase.",
    loadFailed: "Could not load: {detail}",
    nothingStored: "No settings are stored in the cloud yet.",
    applied: "Cloud settings applied.",
  },
};

/** The name of one account text. */
export type AccountTextKey = keyof typeof ru;

/**
 * An account text in a language, with "{detail}" replaced. The account texts are looked up here
 * rather than through the page's shared table so that they load with the account page.
 */
export function accountText(locale: Locale, key: AccountTextKey, detail = ""): string {
  return accountTexts[locale][key].replace("{detail}", () => detail);
}
