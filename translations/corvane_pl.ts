<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
    <context>
        <name>AlertsSettings</name>
        <message>
            <source>Alerts only — overview visibility is configured separately.</source>
            <translation>Tylko alerty — widoczność w przeglądzie ustawia się osobno.</translation>
        </message>
        <message>
            <source>Held for quiet hours at %1: it comes at the first check after they end.</source>
            <translation>Wstrzymane na czas ciszy nocnej o %1: przyjdzie przy pierwszym sprawdzeniu po jej końcu.</translation>
        </message>
        <message>
            <source>Test kept for the hourly digest: Grouping collects notifications.</source>
            <translation>Test czeka na godzinne zestawienie: „Grupowanie” zbiera powiadomienia.</translation>
        </message>
        <message>
            <source>Test kept for the morning summary: Grouping collects notifications.</source>
            <translation>Test czeka na poranne podsumowanie: „Grupowanie” zbiera powiadomienia.</translation>
        </message>
        <message>
            <source>Test not sent.</source>
            <translation>Nie wysłano testu.</translation>
        </message>
        <message>
            <source>Test not sent: notifications are held back for a moment. Try again.</source>
            <translation>Nie wysłano testu: powiadomienia są chwilowo wstrzymane. Spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Test not sent: quiet hours are on (%1–%2). Turn Quiet hours off below to test now.</source>
            <translation>Nie wysłano testu: trwa cisza nocna (%1–%2). Wyłącz poniżej „Cisza nocna”, aby sprawdzić teraz.</translation>
        </message>
        <message>
            <source>Test not sent: the test uses “%1”, which is turned off below.</source>
            <translation>Nie wysłano testu: test korzysta z kategorii „%1”, która jest poniżej wyłączona.</translation>
        </message>
        <message>
            <source>Test not sent: “%1” is snoozed until %2.</source>
            <translation>Nie wysłano testu: kategoria „%1” jest wyciszona do %2.</translation>
        </message>
        <message>
            <source>Test notification sent. If none appears, check your desktop's notification settings.</source>
            <translation>Wysłano powiadomienie testowe. Jeśli się nie pojawi, sprawdź ustawienia powiadomień pulpitu.</translation>
        </message>
    </context>
    <context>
        <name>BetaFeedbackBar</name>
        <message>
            <source>BETA provider — not fully tested by the author</source>
            <translation>Dostawca BETA — autor nie przetestował go w pełni</translation>
        </message>
        <message>
            <source>Copied — paste into your email</source>
            <translation>Skopiowano — wklej do e-maila</translation>
        </message>
        <message>
            <source>Copy diagnostic</source>
            <translation>Kopiuj diagnostykę</translation>
        </message>
        <message>
            <source>Report issue (%1)</source>
            <translation>Zgłoś problem (%1)</translation>
        </message>
        <message>
            <source>The diagnostic is sanitized: it contains the provider slug, OS, app version, cookie/key NAMES and the latest error message. It never contains cookie values, API keys, tokens or your email.</source>
            <translation>Diagnostyka jest oczyszczona: zawiera identyfikator dostawcy, system, wersję aplikacji, NAZWY ciasteczek i kluczy oraz ostatni komunikat błędu. Nigdy nie zawiera wartości ciasteczek, kluczy API, tokenów ani Twojego adresu e-mail.</translation>
        </message>
    </context>
    <context>
        <name>BrowserWindowPanel</name>
        <message>
            <source>Loading the page…</source>
            <translation>Wczytywanie strony…</translation>
        </message>
        <message>
            <source>Opening the page…</source>
            <translation>Otwieranie strony…</translation>
        </message>
        <message>
            <source>Show the Window</source>
            <translation>Pokaż okno</translation>
        </message>
        <message>
            <source>The browser window has closed: the embedded browser stopped.</source>
            <translation>Okno przeglądarki zostało zamknięte: wbudowana przeglądarka przestała działać.</translation>
        </message>
        <message>
            <source>The page opens in a web browser window of its own, beside this one; Escape there brings you back here.</source>
            <translation>Strona otwiera się w osobnym oknie przeglądarki, obok tego; klawisz Escape w tamtym oknie przenosi z powrotem tutaj.</translation>
        </message>
    </context>
    <context>
        <name>BudgetTexts</name>
        <message>
            <source>%1 of budget</source>
            <translation>%1 budżetu</translation>
        </message>
        <message>
            <source>%1 over</source>
            <translation>przekroczony o %1</translation>
        </message>
        <message>
            <source>Over budget by %1 — %2 of %3</source>
            <translation>Budżet przekroczony o %1 — %2 z %3</translation>
        </message>
        <message>
            <source>Over budget — %1 of budget</source>
            <translation>Budżet przekroczony — %1 budżetu</translation>
        </message>
    </context>
    <context>
        <name>CarrierMismatchCopy</name>
        <message>
            <source>Check Corvane's version on the computer. Update it if it is older; if it is the same or newer, this is a fault worth reporting rather than an update worth hunting.</source>
            <translation>Sprawdź wersję Corvane na komputerze. Zaktualizuj ją, jeśli jest starsza; jeśli jest taka sama lub nowsza, to błąd, który warto zgłosić, a nie aktualizacja, której trzeba szukać.</translation>
        </message>
        <message>
            <source>Everything below is the last reading that reached this device, not a live one.</source>
            <translation>Wszystko poniżej to ostatni odczyt, który dotarł do tego urządzenia, a nie dane na żywo.</translation>
        </message>
        <message>
            <source>Open Corvane on the computer, wait for it to finish loading, then pull down here.</source>
            <translation>Otwórz Corvane na komputerze, poczekaj, aż skończy wczytywać dane, a potem przeciągnij tu w dół.</translation>
        </message>
        <message>
            <source>The data arrived, but not in a form this iPhone reads, and your computer did not say which Corvane it is running. This iPhone is %1 and needs a computer on %2 or newer.</source>
            <translation>Dane dotarły, ale nie w formie, którą odczytuje ten iPhone, a komputer nie podał, której wersji Corvane używa. Ten iPhone ma wersję %1 i potrzebuje komputera z wersją %2 lub nowszą.</translation>
        </message>
        <message>
            <source>This iPhone could not read what your computer sent</source>
            <translation>Ten iPhone nie mógł odczytać tego, co wysłał komputer</translation>
        </message>
        <message>
            <source>Update Corvane on the computer, then pull down here to refresh.</source>
            <translation>Zaktualizuj Corvane na komputerze, a potem przeciągnij tu w dół, aby odświeżyć.</translation>
        </message>
        <message>
            <source>Your computer answered, and said it cannot put this reading together. That is usually a computer that has not finished loading its own usage — not one that needs updating.</source>
            <translation>Komputer odpowiedział, że nie może złożyć tego odczytu. Zwykle oznacza to komputer, który nie skończył wczytywać własnych danych o użyciu — a nie taki, który wymaga aktualizacji.</translation>
        </message>
        <message>
            <source>Your computer has nothing complete to send yet</source>
            <translation>Komputer nie ma jeszcze nic kompletnego do wysłania</translation>
        </message>
        <message>
            <source>Your computer is behind this iPhone</source>
            <translation>Komputer jest w tyle za tym iPhone'em</translation>
        </message>
        <message>
            <source>Your computer reports Corvane %1. This iPhone needs %2 or newer to read the usage it sends.</source>
            <translation>Komputer zgłasza Corvane %1. Ten iPhone potrzebuje wersji %2 lub nowszej, by odczytać wysyłane dane o użyciu.</translation>
        </message>
        <message>
            <source>Your computer reports a Corvane older than %1, which this iPhone can no longer read.</source>
            <translation>Komputer zgłasza Corvane starszy niż %1, którego ten iPhone nie potrafi już odczytać.</translation>
        </message>
        <message>
            <source>Your computer sends usage in a form this iPhone stopped reading in %1.</source>
            <translation>Komputer wysyła dane o użyciu w formie, której ten iPhone przestał odczytywać w wersji %1.</translation>
        </message>
    </context>
    <context>
        <name>ChartAccessibility</name>
        <message>
            <source>Horizontal axis: %1</source>
            <translation>Oś pozioma: %1</translation>
        </message>
        <message>
            <source>Vertical axis: %1</source>
            <translation>Oś pionowa: %1</translation>
        </message>
    </context>
    <context>
        <name>ConnectApiKeyGuidedSheet</name>
        <message>
            <source>%1 in Corvane's built-in browser</source>
            <translation>%1 we wbudowanej przeglądarce Corvane</translation>
        </message>
        <message>
            <source>API key detected</source>
            <translation>Wykryto klucz API</translation>
        </message>
        <message>
            <source>API key entered</source>
            <translation>Wpisano klucz API</translation>
        </message>
        <message>
            <source>BETA — connector coming soon. This build cannot validate or store a connection for %1.</source>
            <translation>BETA — łącznik wkrótce. Ta wersja nie potrafi sprawdzić ani zapisać połączenia dla: %1.</translation>
        </message>
        <message>
            <source>Built-in browser — sign-in state is kept only inside Corvane.</source>
            <translation>Wbudowana przeglądarka — stan logowania jest przechowywany tylko w Corvane.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Connect %1</source>
            <translation>Połącz: %1</translation>
        </message>
        <message>
            <source>Corvane needs an Admin API key (Organization → Admin role). Regular keys from /settings/keys won't return cost data.</source>
            <translation>Corvane potrzebuje klucza Admin API (Organizacja → rola Admin). Zwykłe klucze z /settings/keys nie zwracają danych o kosztach.</translation>
        </message>
        <message>
            <source>Could not launch your default browser. Copy this address manually: %1</source>
            <translation>Nie udało się uruchomić domyślnej przeglądarki. Skopiuj ten adres ręcznie: %1</translation>
        </message>
        <message>
            <source>Create the key in your own browser, then copy it. Corvane detects it from the clipboard automatically.</source>
            <translation>Utwórz klucz we własnej przeglądarce, a potem go skopiuj. Corvane sam wykryje go w schowku.</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Ending matches your clipboard: ...%1</source>
            <translation>Końcówka zgodna ze schowkiem: ...%1</translation>
        </message>
        <message>
            <source>Ending of the key you entered: ...%1</source>
            <translation>Końcówka wpisanego klucza: ...%1</translation>
        </message>
        <message>
            <source>Error: %1</source>
            <translation>Błąd: %1</translation>
        </message>
        <message>
            <source>Keyring write failed: %1</source>
            <translation>Zapis w pęku kluczy nie powiódł się: %1</translation>
        </message>
        <message>
            <source>Open %1 in my browser</source>
            <translation>Otwórz %1 w mojej przeglądarce</translation>
        </message>
        <message>
            <source>Opened in your browser — create the key, copy it, then come back here.</source>
            <translation>Otwarto w przeglądarce — utwórz klucz, skopiuj go i wróć tutaj.</translation>
        </message>
        <message>
            <source>Paste API key manually</source>
            <translation>Wklej klucz API ręcznie</translation>
        </message>
        <message>
            <source>Provider has no vault key id configured.</source>
            <translation>Dostawca nie ma skonfigurowanego identyfikatora klucza w sejfie.</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Save pasted key</source>
            <translation>Zapisz wklejony klucz</translation>
        </message>
        <message>
            <source>Saved to keyring</source>
            <translation>Zapisano w pęku kluczy</translation>
        </message>
        <message>
            <source>Sign in</source>
            <translation>Logowanie</translation>
        </message>
        <message>
            <source>Sign in below, then copy your API key. Corvane will detect it from the clipboard automatically.</source>
            <translation>Zaloguj się poniżej, a potem skopiuj klucz API. Corvane sam wykryje go w schowku.</translation>
        </message>
        <message>
            <source>Technical details</source>
            <translation>Szczegóły techniczne</translation>
        </message>
        <message>
            <source>The built-in browser is not available in this installation. Use your own browser instead.</source>
            <translation>Wbudowana przeglądarka nie jest dostępna w tej instalacji. Użyj własnej przeglądarki.</translation>
        </message>
        <message>
            <source>The built-in browser stopped unexpectedly. Use your own browser instead.</source>
            <translation>Wbudowana przeglądarka nieoczekiwanie przestała działać. Użyj własnej przeglądarki.</translation>
        </message>
        <message>
            <source>The pasted value does not match %1's API key format.</source>
            <translation>Wklejona wartość nie pasuje do formatu klucza API: %1.</translation>
        </message>
        <message>
            <source>This key is too long: %1 characters, and a key can have at most %2. Copy only the key and paste it again.</source>
            <translation>Ten klucz jest za długi: liczba znaków %1, a klucz może mieć najwyżej %2 znaków. Skopiuj sam klucz i wklej go ponownie.</translation>
        </message>
        <message>
            <source>This provider's vault key id names one of Corvane's own keyring items; change it in Edit.</source>
            <translation>Identyfikator klucza tego dostawcy wskazuje jeden z własnych wpisów Corvane w pęku kluczy; zmień go w edycji.</translation>
        </message>
        <message>
            <source>Use Corvane's built-in browser instead</source>
            <translation>Użyj wbudowanej przeglądarki Corvane</translation>
        </message>
        <message>
            <source>Use my browser instead</source>
            <translation>Użyj mojej przeglądarki</translation>
        </message>
        <message>
            <source>Waiting for an API key on your clipboard...</source>
            <translation>Czekam na klucz API w schowku...</translation>
        </message>
    </context>
    <context>
        <name>ConnectChatGptSheet</name>
        <message>
            <source>1. Open browser sign-in</source>
            <translation>1. Otwórz logowanie w przeglądarce</translation>
        </message>
        <message>
            <source>2. Corvane waits for the secure callback</source>
            <translation>2. Corvane czeka na bezpieczny powrót</translation>
        </message>
        <message>
            <source>3. Usage refreshes automatically</source>
            <translation>3. Użycie odświeża się samo</translation>
        </message>
        <message>
            <source>Advanced manual recovery</source>
            <translation>Zaawansowane ręczne odzyskiwanie</translation>
        </message>
        <message>
            <source>After sign-in, your browser returns to Corvane so the connection can be saved.</source>
            <translation>Po zalogowaniu przeglądarka wraca do Corvane, aby można było zapisać połączenie.</translation>
        </message>
        <message>
            <source>Browser did not open? Open this address yourself:</source>
            <translation>Przeglądarka się nie otworzyła? Otwórz ten adres samodzielnie:</translation>
        </message>
        <message>
            <source>Browser sign-in uses a temporary local callback on port 1455. It listens on this computer's loopback addresses only, so a firewall rule that blocks loopback connections stops it.</source>
            <translation>Logowanie w przeglądarce korzysta z tymczasowego lokalnego powrotu na porcie 1455. Nasłuchuje tylko na adresach pętli zwrotnej tego komputera, więc reguła zapory blokująca takie połączenia je zatrzyma.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Connect OpenAI</source>
            <translation>Połącz OpenAI</translation>
        </message>
        <message>
            <source>Copy address</source>
            <translation>Kopiuj adres</translation>
        </message>
        <message>
            <source>Corvane opens OpenAI in your browser and waits for the secure callback.</source>
            <translation>Corvane otwiera OpenAI w przeglądarce i czeka na bezpieczny powrót.</translation>
        </message>
        <message>
            <source>Corvane saves the sign-in token in the system keyring and refreshes your OpenAI usage.</source>
            <translation>Corvane zapisuje token logowania w systemowym pęku kluczy i odświeża użycie OpenAI.</translation>
        </message>
        <message>
            <source>During sign-in, Corvane listens on 127.0.0.1:1455 and closes the listener after the first callback or after 5 minutes.</source>
            <translation>Podczas logowania Corvane nasłuchuje na 127.0.0.1:1455 i zamyka nasłuch po pierwszym powrocie albo po 5 minutach.</translation>
        </message>
        <message>
            <source>Finish signing in in the browser. Corvane is waiting for the secure callback.</source>
            <translation>Dokończ logowanie w przeglądarce. Corvane czeka na bezpieczny powrót.</translation>
        </message>
        <message>
            <source>If browser sign-in cannot finish, use Advanced manual recovery.</source>
            <translation>Jeśli logowanie w przeglądarce nie może się zakończyć, użyj zaawansowanego ręcznego odzyskiwania.</translation>
        </message>
        <message>
            <source>Monthly price</source>
            <translation>Cena miesięczna</translation>
        </message>
        <message>
            <source>Monthly price currency</source>
            <translation>Waluta ceny miesięcznej</translation>
        </message>
        <message>
            <source>Open browser &amp; sign in</source>
            <translation>Otwórz przeglądarkę i zaloguj się</translation>
        </message>
        <message>
            <source>Opening default browser…</source>
            <translation>Otwieram domyślną przeglądarkę…</translation>
        </message>
        <message>
            <source>Ready to sign in via your default browser.</source>
            <translation>Gotowe do logowania w domyślnej przeglądarce.</translation>
        </message>
        <message>
            <source>Save price</source>
            <translation>Zapisz cenę</translation>
        </message>
        <message>
            <source>Saving sign-in token to the keyring and refreshing usage…</source>
            <translation>Zapisuję token logowania w pęku kluczy i odświeżam użycie…</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>Wybierz</translation>
        </message>
        <message>
            <source>Set later</source>
            <translation>Ustaw później</translation>
        </message>
        <message>
            <source>Sign in via browser</source>
            <translation>Zaloguj się w przeglądarce</translation>
        </message>
        <message>
            <source>Sign in with the OpenAI account you use for ChatGPT Plus or Pro.</source>
            <translation>Zaloguj się kontem OpenAI, którego używasz do ChatGPT Plus lub Pro.</translation>
        </message>
        <message>
            <source>Sign-in address</source>
            <translation>Adres logowania</translation>
        </message>
        <message>
            <source>Sign-in could not complete: %1</source>
            <translation>Nie udało się dokończyć logowania: %1</translation>
        </message>
        <message>
            <source>Signed in. Token saved to the keyring, refreshing the gauge.</source>
            <translation>Zalogowano. Token zapisano w pęku kluczy, odświeżam wskaźnik.</translation>
        </message>
        <message>
            <source>Subscription price</source>
            <translation>Cena subskrypcji</translation>
        </message>
        <message>
            <source>Technical details</source>
            <translation>Szczegóły techniczne</translation>
        </message>
        <message>
            <source>The OpenAI access token and account id are saved in the system keyring and used only to refresh usage.</source>
            <translation>Token dostępu OpenAI i identyfikator konta są zapisywane w systemowym pęku kluczy i służą tylko do odświeżania użycia.</translation>
        </message>
        <message>
            <source>The browser flow uses PKCE S256 with a single-use state.</source>
            <translation>Logowanie w przeglądarce używa PKCE S256 z jednorazowym parametrem state.</translation>
        </message>
        <message>
            <source>We can't read your subscription price from %1. Enter what you pay per month.</source>
            <translation>Nie możemy odczytać ceny subskrypcji z %1. Podaj, ile płacisz miesięcznie.</translation>
        </message>
    </context>
    <context>
        <name>ConnectClaudeAiSheet</name>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Capture failed: %1</source>
            <translation>Przechwycenie nie powiodło się: %1</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Connect Claude.ai</source>
            <translation>Połącz Claude.ai</translation>
        </message>
        <message>
            <source>Corvane stores the Claude.ai session cookie and organization id in the system keyring (this device only, never synced). No payload, prompt, or completion ever leaves your machine.</source>
            <translation>Corvane przechowuje cookie sesji Claude.ai i identyfikator organizacji w systemowym pęku kluczy (tylko na tym urządzeniu, bez synchronizacji). Żadne dane, prompty ani odpowiedzi nie opuszczają Twojego komputera.</translation>
        </message>
        <message>
            <source>If the session expires, the Claude gauge will show a Reconnect banner. Re-open this sheet to refresh the session.</source>
            <translation>Gdy sesja wygaśnie, wskaźnik Claude pokaże baner ponownego połączenia. Otwórz to okno ponownie, aby odświeżyć sesję.</translation>
        </message>
        <message>
            <source>Keyring: %1</source>
            <translation>Pęk kluczy: %1</translation>
        </message>
        <message>
            <source>Loading %1…</source>
            <translation>Wczytywanie %1…</translation>
        </message>
        <message>
            <source>Log in once. Corvane reads the session cookie locally and stores it in your system keyring.</source>
            <translation>Zaloguj się raz. Corvane odczytuje cookie sesji lokalnie i zapisuje je w systemowym pęku kluczy.</translation>
        </message>
        <message>
            <source>Paste the cookie instead</source>
            <translation>Zamiast tego wklej cookie</translation>
        </message>
        <message>
            <source>Saved securely in the system keyring on this computer.</source>
            <translation>Zapisane bezpiecznie w systemowym pęku kluczy na tym komputerze.</translation>
        </message>
        <message>
            <source>Session captured. Saved to the keyring. Refreshing your usage — this sheet closes in a moment.</source>
            <translation>Sesja przechwycona i zapisana w pęku kluczy. Odświeżam zużycie — to okno za chwilę się zamknie.</translation>
        </message>
        <message>
            <source>Sign in</source>
            <translation>Logowanie</translation>
        </message>
        <message>
            <source>Sign in to Claude.ai</source>
            <translation>Logowanie do Claude.ai</translation>
        </message>
        <message>
            <source>Technical details</source>
            <translation>Szczegóły techniczne</translation>
        </message>
        <message>
            <source>The embedded browser is not available in this installation. Use the cookie paste sheet instead.</source>
            <translation>Wbudowana przeglądarka nie jest dostępna w tej instalacji. Użyj okna wklejania cookie.</translation>
        </message>
        <message>
            <source>The embedded browser stopped answering and was closed. Open this sheet again, or paste the cookie instead.</source>
            <translation>Wbudowana przeglądarka przestała odpowiadać i została zamknięta. Otwórz to okno ponownie albo wklej cookie.</translation>
        </message>
        <message>
            <source>The embedded browser stopped unexpectedly. Open this sheet again, or paste the cookie instead.</source>
            <translation>Wbudowana przeglądarka nieoczekiwanie przestała działać. Otwórz to okno ponownie albo wklej cookie.</translation>
        </message>
        <message>
            <source>Waiting for you to finish logging in. The cookie capture happens automatically.</source>
            <translation>Czekam, aż dokończysz logowanie. Cookie zostanie przechwycone automatycznie.</translation>
        </message>
    </context>
    <context>
        <name>ConnectSubscriptionWebViewSheet</name>
        <message>
            <source>BETA — connector coming soon</source>
            <translation>BETA — łącznik wkrótce</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Capture failed: %1</source>
            <translation>Przechwycenie nie powiodło się: %1</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Connect %1</source>
            <translation>Połącz: %1</translation>
        </message>
        <message>
            <source>Connector unavailable — no credentials were saved.</source>
            <translation>Łącznik niedostępny — nie zapisano żadnych danych logowania.</translation>
        </message>
        <message>
            <source>Corvane cannot fetch verified usage for this provider in this build, so sign-in and cookie storage are disabled. Nothing will be saved to the keyring.</source>
            <translation>Corvane nie może w tej wersji pobrać potwierdzonego zużycia tego dostawcy, dlatego logowanie i zapis cookie są wyłączone. Nic nie zostanie zapisane w pęku kluczy.</translation>
        </message>
        <message>
            <source>Keyring items: `%1` plus per-cookie entries. Cookie values are never logged.</source>
            <translation>Wpisy w pęku kluczy: `%1` oraz po jednym na każde ciasteczko. Wartości ciasteczek nigdy nie trafiają do logów.</translation>
        </message>
        <message>
            <source>Keyring: %1</source>
            <translation>Pęk kluczy: %1</translation>
        </message>
        <message>
            <source>Loading sign-in page...</source>
            <translation>Wczytywanie strony logowania...</translation>
        </message>
        <message>
            <source>Log in once. Corvane captures only the expected session cookies locally and stores them in your system keyring.</source>
            <translation>Zaloguj się raz. Corvane przechwytuje lokalnie tylko oczekiwane cookie sesji i zapisuje je w systemowym pęku kluczy.</translation>
        </message>
        <message>
            <source>No configured cookies were found yet.</source>
            <translation>Nie znaleziono jeszcze żadnego skonfigurowanego cookie.</translation>
        </message>
        <message>
            <source>Session captured and saved to the system keyring. This sheet closes in a moment.</source>
            <translation>Sesja przechwycona i zapisana w systemowym pęku kluczy. To okno za chwilę się zamknie.</translation>
        </message>
        <message>
            <source>Sign in</source>
            <translation>Logowanie</translation>
        </message>
        <message>
            <source>Sign in to %1</source>
            <translation>Logowanie do %1</translation>
        </message>
        <message>
            <source>The embedded browser is not available in this installation.</source>
            <translation>Wbudowana przeglądarka nie jest dostępna w tej instalacji.</translation>
        </message>
        <message>
            <source>The embedded browser stopped answering and was closed. Open this sheet again.</source>
            <translation>Wbudowana przeglądarka przestała odpowiadać i została zamknięta. Otwórz to okno ponownie.</translation>
        </message>
        <message>
            <source>The embedded browser stopped unexpectedly. Open this sheet again.</source>
            <translation>Wbudowana przeglądarka nieoczekiwanie przestała działać. Otwórz to okno ponownie.</translation>
        </message>
        <message>
            <source>This only prepares the session for future provider connectors; live usage polling ships separately per provider.</source>
            <translation>To tylko przygotowuje sesję dla przyszłych łączników; bieżące odczyty zużycia pojawią się osobno dla każdego dostawcy.</translation>
        </message>
        <message>
            <source>Waiting for sign-in. Cookie capture runs automatically every 2 seconds.</source>
            <translation>Czekam na zalogowanie. Cookie są sprawdzane automatycznie co 2 sekundy.</translation>
        </message>
    </context>
    <context>
        <name>CorvaneDataStateBanner</name>
        <message>
            <source>A provider did not answer on the last read. Corvane is showing its last known values.</source>
            <translation>Dostawca nie odpowiedział przy ostatnim odczycie. Corvane pokazuje ostatnie znane wartości.</translation>
        </message>
        <message>
            <source>A saved sign-in stopped being accepted. Reconnect it in Providers, then refresh.</source>
            <translation>Zapisane logowanie przestało być akceptowane. Połącz je ponownie w sekcji Dostawcy, a potem odśwież.</translation>
        </message>
        <message>
            <source>Check these connections in Providers, then refresh.</source>
            <translation>Sprawdź te połączenia w sekcji Dostawcy, a potem odśwież.</translation>
        </message>
        <message>
            <source>No reading yet</source>
            <translation>Brak odczytu</translation>
        </message>
        <message>
            <source>Provider unavailable</source>
            <translation>Dostawca niedostępny</translation>
        </message>
        <message>
            <source>Showing older data</source>
            <translation>Pokazuję starsze dane</translation>
        </message>
        <message>
            <source>Sign in again</source>
            <translation>Zaloguj się ponownie</translation>
        </message>
        <message>
            <source>These values are older than the refresh interval. They are last known good, not current.</source>
            <translation>Te wartości są starsze niż interwał odświeżania. To ostatnie poprawne dane, nie bieżące.</translation>
        </message>
        <message>
            <source>Update Corvane on your desktop</source>
            <translation>Zaktualizuj Corvane na komputerze</translation>
        </message>
    </context>
    <context>
        <name>CorvaneMoney</name>
        <message>
            <source>%1, %2</source>
            <translation>%1, %2</translation>
        </message>
        <message>
            <source>Credit balance</source>
            <translation>Saldo kredytów</translation>
        </message>
        <message>
            <source>Extra usage this month</source>
            <translation>Dodatkowe użycie w tym miesiącu</translation>
        </message>
        <message>
            <source>Fixed monthly price — not a running total</source>
            <translation>Stała cena miesięczna — nie narastająca suma</translation>
        </message>
        <message>
            <source>Fixed price — not a running total</source>
            <translation>Stała cena — nie narastająca suma</translation>
        </message>
        <message>
            <source>Fixed price, charged every billing cycle</source>
            <translation>Stała cena, pobierana w każdym okresie rozliczeniowym</translation>
        </message>
        <message>
            <source>Metered — accrued so far this period</source>
            <translation>Naliczane — zebrane do tej pory w tym okresie</translation>
        </message>
        <message>
            <source>Metered — charged on top of the plan</source>
            <translation>Naliczane — pobierane ponad plan</translation>
        </message>
        <message>
            <source>Remaining, not spent</source>
            <translation>Pozostało, nie wydane</translation>
        </message>
        <message>
            <source>Spend this month</source>
            <translation>Wydatki w tym miesiącu</translation>
        </message>
        <message>
            <source>Subscription price</source>
            <translation>Cena subskrypcji</translation>
        </message>
        <message>
            <source>extra usage</source>
            <translation>dodatkowe użycie</translation>
        </message>
        <message>
            <source>fixed price</source>
            <translation>stała cena</translation>
        </message>
        <message>
            <source>metered spend</source>
            <translation>naliczane wydatki</translation>
        </message>
        <message>
            <source>remaining balance</source>
            <translation>pozostałe saldo</translation>
        </message>
    </context>
    <context>
        <name>CorvaneWalletOrigin</name>
        <message>
            <source>Promotion</source>
            <translation>Promocja</translation>
        </message>
        <message>
            <source>Purchased</source>
            <translation>Zakup</translation>
        </message>
        <message>
            <source>Referral</source>
            <translation>Polecenie</translation>
        </message>
    </context>
    <context>
        <name>CorvaneWidgetTexts</name>
        <message>
            <source>%1d ago</source>
            <translation>%1 d temu</translation>
        </message>
        <message>
            <source>%1h ago</source>
            <translation>%1 godz. temu</translation>
        </message>
        <message>
            <source>%1m ago</source>
            <translation>%1 min temu</translation>
        </message>
        <message>
            <source>+%1 more windows</source>
            <translation>Więcej okien: +%1</translation>
        </message>
        <message>
            <source>+1 more window</source>
            <translation>+1 okno więcej</translation>
        </message>
        <message>
            <source>Awaiting refresh</source>
            <translation>Czeka na odświeżenie</translation>
        </message>
        <message>
            <source>Last update · %1</source>
            <translation>Ostatnia aktualizacja · %1</translation>
        </message>
        <message>
            <source>just now</source>
            <translation>przed chwilą</translation>
        </message>
        <message>
            <source>no reset time</source>
            <translation>brak czasu resetu</translation>
        </message>
        <message>
            <source>now</source>
            <translation>teraz</translation>
        </message>
        <message>
            <source>resets in %1 d %2 h, %3</source>
            <translation>reset za %1 d %2 godz., %3</translation>
        </message>
        <message>
            <source>resets in %1 h %2 min at %3</source>
            <translation>reset za %1 godz. %2 min o %3</translation>
        </message>
        <message>
            <source>resets in %1 min at %2</source>
            <translation>reset za %1 min o %2</translation>
        </message>
        <message>
            <source>resets now</source>
            <translation>reset teraz</translation>
        </message>
        <message>
            <source>⚠ Update Corvane on your desktop · %1</source>
            <translation>⚠ Zaktualizuj Corvane na komputerze · %1</translation>
        </message>
    </context>
    <context>
        <name>CredentialSteps</name>
        <message>
            <source>no keyring service is running on this desktop — install or start GNOME Keyring or KDE Wallet, then try again</source>
            <translation>na tym pulpicie nie działa żadna usługa pęku kluczy — zainstaluj lub uruchom GNOME Keyring albo KDE Wallet i spróbuj ponownie</translation>
        </message>
        <message>
            <source>the keyring did not answer in time — try again</source>
            <translation>pęk kluczy nie odpowiedział na czas — spróbuj ponownie</translation>
        </message>
        <message>
            <source>the keyring is locked — unlock it and try again</source>
            <translation>pęk kluczy jest zablokowany — odblokuj go i spróbuj ponownie</translation>
        </message>
        <message>
            <source>the keyring service stopped — start it again, then try again</source>
            <translation>usługa pęku kluczy przestała działać — uruchom ją ponownie i spróbuj jeszcze raz</translation>
        </message>
        <message>
            <source>the keyring's unlock prompt is waiting for you — unlock it, then try again</source>
            <translation>okno odblokowania pęku kluczy czeka na Ciebie — odblokuj go i spróbuj ponownie</translation>
        </message>
    </context>
    <context>
        <name>Credits</name>
        <message>
            <source>%1 credits</source>
            <translation>Kredyty: %1</translation>
        </message>
        <message>
            <source>1 credit</source>
            <translation>1 kredyt</translation>
        </message>
    </context>
    <context>
        <name>DataInventory</name>
        <message>
            <source>%1 (%2)</source>
            <translation>%1 (%2)</translation>
        </message>
        <message>
            <source>%1 (former name)</source>
            <translation>%1 (dawna nazwa)</translation>
        </message>
        <message>
            <source>%1 and %2</source>
            <translation>%1 i %2</translation>
        </message>
        <message>
            <source>%1 usage endpoint for subscription window state.</source>
            <translation>Punkt końcowy użycia %1 dla stanu okien subskrypcji.</translation>
        </message>
        <message>
            <source>%1: /usage</source>
            <translation>%1: /usage</translation>
        </message>
        <message>
            <source>(no key id set)</source>
            <translation>(brak identyfikatora klucza)</translation>
        </message>
        <message>
            <source>API spend: %1 for official Costs/Admin/credits usage endpoints.</source>
            <translation>Wydatki API: %1 dla oficjalnych punktów końcowych Costs/Admin/kredytów.</translation>
        </message>
        <message>
            <source>Anthropic API spend (Admin and Costs API) and key checks</source>
            <translation>Wydatki API Anthropic (Admin i Costs API) oraz sprawdzanie kluczy</translation>
        </message>
        <message>
            <source>ChatGPT subscription usage</source>
            <translation>Zużycie subskrypcji ChatGPT</translation>
        </message>
        <message>
            <source>Claude subscription usage and the Claude sign-in window</source>
            <translation>Zużycie subskrypcji Claude i okno logowania Claude</translation>
        </message>
        <message>
            <source>Confidence labels — numbers may be shown as Estimated or Stale when they are not freshly read from an official source.</source>
            <translation>Etykiety pewności — liczby mogą być oznaczone jako szacunkowe lub nieaktualne, gdy nie zostały świeżo odczytane z oficjalnego źródła.</translation>
        </message>
        <message>
            <source>Corvane item</source>
            <translation>Element Corvane</translation>
        </message>
        <message>
            <source>Corvane never calls model inference endpoints. It monitors usage surfaces only.</source>
            <translation>Corvane nigdy nie wywołuje punktów końcowych inferencji modeli. Monitoruje wyłącznie dane o użyciu.</translation>
        </message>
        <message>
            <source>Corvane reads no local CLI/Cowork log files except the Claude Code session logs under `~/.claude/projects`, and from those only each response's model, time and token counts. Subscription gauges use provider usage endpoints, including OpenAI's official usage endpoint; API spend uses official Costs APIs.</source>
            <translation>Corvane nie czyta lokalnych plików dzienników CLI/Cowork poza dziennikami sesji Claude Code w `~/.claude/projects`, a z nich tylko model, czas i liczby tokenów każdej odpowiedzi. Wskaźniki subskrypcji korzystają z punktów końcowych użycia dostawców, w tym z oficjalnego punktu końcowego użycia OpenAI; wydatki API pochodzą z oficjalnych interfejsów Costs API.</translation>
        </message>
        <message>
            <source>Crash reports</source>
            <translation>Raporty awarii</translation>
        </message>
        <message>
            <source>Data Inventory</source>
            <translation>Inwentarz danych</translation>
        </message>
        <message>
            <source>Diagnostics: the crash-report service receives a scrubbed crash/performance event only when this build has a crash-report address configured; without one nothing is sent to it.</source>
            <translation>Diagnostyka: usługa raportów awarii otrzymuje oczyszczone zdarzenie awarii lub wydajności tylko wtedy, gdy ta kompilacja ma skonfigurowany adres raportów awarii; bez niego nic nie jest do niej wysyłane.</translation>
        </message>
        <message>
            <source>Encrypted off-LAN relay snapshot (turned off: nothing is sent)</source>
            <translation>Zaszyfrowana migawka przez przekaźnik poza siecią lokalną (wyłączona: nic nie jest wysyłane)</translation>
        </message>
        <message>
            <source>Encrypted off-LAN relay snapshot with the account identifier and desktop fingerprint that route it, and any APNs/FCM push token a paired phone registered for refresh wake-ups (can be turned off in Settings)</source>
            <translation>Zaszyfrowana migawka przez przekaźnik poza siecią lokalną z identyfikatorem konta i odciskiem komputera potrzebnymi do jej doręczenia oraz ewentualnym tokenem push APNs/FCM zarejestrowanym przez sparowany telefon do wybudzeń w celu odświeżenia (można wyłączyć w Ustawieniach)</translation>
        </message>
        <message>
            <source>Every file path, keyring entry, and outbound connection Corvane can touch. Read-only audit; no toggles change behavior from this screen.</source>
            <translation>Każda ścieżka pliku, wpis w pęku kluczy i połączenie wychodzące, których Corvane może dotknąć. Przegląd tylko do odczytu; nic na tym ekranie nie zmienia działania programu.</translation>
        </message>
        <message>
            <source>Every host Corvane connects to, with what it is contacted for. No model inference endpoint is ever called.</source>
            <translation>Każdy host, z którym łączy się Corvane, i cel połączenia. Żaden punkt końcowy modeli nie jest wywoływany.</translation>
        </message>
        <message>
            <source>File</source>
            <translation>Plik</translation>
        </message>
        <message>
            <source>Folder</source>
            <translation>Folder</translation>
        </message>
        <message>
            <source>Hosts contacted</source>
            <translation>Hosty, z którymi łączy się Corvane</translation>
        </message>
        <message>
            <source>Keyring</source>
            <translation>Pęk kluczy</translation>
        </message>
        <message>
            <source>Keyring entries (service id: %1)</source>
            <translation>Wpisy w pęku kluczy (identyfikator usługi: %1)</translation>
        </message>
        <message>
            <source>Keyring-only secrets — provider API keys live in the desktop keyring (Secret Service) on this computer, with no cloud sync.</source>
            <translation>Sekrety tylko w pęku kluczy — klucze API dostawców są przechowywane w pęku kluczy pulpitu (Secret Service) na tym komputerze, bez synchronizacji z chmurą.</translation>
        </message>
        <message>
            <source>LAN daemon certificate and key</source>
            <translation>Certyfikat i klucz usługi synchronizacji w sieci lokalnej</translation>
        </message>
        <message>
            <source>LAN daemon certificate fingerprint</source>
            <translation>Odcisk certyfikatu usługi synchronizacji w sieci lokalnej</translation>
        </message>
        <message>
            <source>LAN daemon pairing secret</source>
            <translation>Sekret parowania usługi synchronizacji w sieci lokalnej</translation>
        </message>
        <message>
            <source>LAN sync daemon state — cert, key, and shared secret live under Corvane's data folder and are backed up to the keyring.</source>
            <translation>Stan demona synchronizacji LAN — certyfikat, klucz i wspólny sekret są w folderze danych Corvane, a ich kopia w pęku kluczy.</translation>
        </message>
        <message>
            <source>Listing the keyring…</source>
            <translation>Odczytywanie listy pęku kluczy…</translation>
        </message>
        <message>
            <source>Local crash files — only if opted in, written under %1. These files are not uploaded automatically; the diagnostics of a configured crash-report service are a separate, scrubbed channel.</source>
            <translation>Lokalne pliki awarii — tylko po wyrażeniu zgody, zapisywane w %1. Te pliki nie są wysyłane automatycznie; diagnostyka skonfigurowanej usługi raportów awarii to osobny, oczyszczony kanał.</translation>
        </message>
        <message>
            <source>Local reads</source>
            <translation>Odczyty lokalne</translation>
        </message>
        <message>
            <source>Local writes</source>
            <translation>Zapisy lokalne</translation>
        </message>
        <message>
            <source>Local-first — direct LAN sync stays on your network; the default off-LAN relay carries only an encrypted aggregate snapshot, never prompts or completions.</source>
            <translation>Najpierw lokalnie — bezpośrednia synchronizacja w sieci lokalnej nie opuszcza Twojej sieci; domyślny przekaźnik poza siecią lokalną przenosi tylko zaszyfrowaną zbiorczą migawkę, nigdy prompty ani odpowiedzi.</translation>
        </message>
        <message>
            <source>No API providers configured.</source>
            <translation>Nie skonfigurowano dostawców API.</translation>
        </message>
        <message>
            <source>No Corvane items are stored in the keyring.</source>
            <translation>W pęku kluczy nie ma elementów Corvane.</translation>
        </message>
        <message>
            <source>No conversation history from %1 or %2. Corvane only calls provider usage endpoints for window state.</source>
            <translation>Żadnej historii rozmów z %1 ani %2. Corvane wywołuje tylko punkty końcowe użycia dostawców, aby poznać stan okien.</translation>
        </message>
        <message>
            <source>No crash-report address is configured: nothing is sent.</source>
            <translation>Nie skonfigurowano adresu raportów awarii: nic nie jest wysyłane.</translation>
        </message>
        <message>
            <source>No inference proxy</source>
            <translation>Brak pośrednika inferencji</translation>
        </message>
        <message>
            <source>No inference proxy — your prompts and completions never reach our process.</source>
            <translation>Brak pośrednika inferencji — Twoje prompty i odpowiedzi modeli nigdy nie trafiają do naszego procesu.</translation>
        </message>
        <message>
            <source>No keyring service is running on this desktop, so Corvane can keep no items there. Install or start GNOME Keyring or KDE Wallet.</source>
            <translation>Na tym pulpicie nie działa żadna usługa pęku kluczy, więc Corvane nie może niczego w nim przechować. Zainstaluj lub uruchom GNOME Keyring albo KDE Wallet.</translation>
        </message>
        <message>
            <source>No model inference endpoints are called. Connector requests fetch usage, costs, or authorization state only.</source>
            <translation>Żadne punkty końcowe inferencji modeli nie są wywoływane. Żądania konektorów pobierają tylko użycie, koszty lub stan autoryzacji.</translation>
        </message>
        <message>
            <source>No prompt logs. Corvane does not read `.codex` transcript files, and from the Claude Code session logs under `~/.claude/projects` it keeps only token counts, never a message body.</source>
            <translation>Żadnych dzienników promptów. Corvane nie czyta plików transkryptów `.codex`, a z dzienników sesji Claude Code w `~/.claude/projects` zachowuje tylko liczby tokenów, nigdy treści wiadomości.</translation>
        </message>
        <message>
            <source>No prompt or completion content. We never call /chat/completions, /messages, or any inference endpoint.</source>
            <translation>Żadnej treści promptów ani odpowiedzi. Nigdy nie wywołujemy /chat/completions, /messages ani żadnego punktu końcowego inferencji.</translation>
        </message>
        <message>
            <source>No prompt or completion storage — Corvane keeps no message bodies; from the Claude Code session logs on this computer it takes token counts only.</source>
            <translation>Bez przechowywania promptów i odpowiedzi — Corvane nie zachowuje treści wiadomości; z dzienników sesji Claude Code na tym komputerze bierze tylko liczby tokenów.</translation>
        </message>
        <message>
            <source>No unencrypted cloud backup. State lives in the desktop keyring (keys) + JSON files in Corvane's data folder (preferences). Off-LAN snapshots are AES-GCM encrypted with the pairing secret before upload.</source>
            <translation>Żadnej niezaszyfrowanej kopii w chmurze. Stan jest przechowywany w pęku kluczy pulpitu (klucze) i w plikach JSON w folderze danych Corvane (preferencje). Migawki wysyłane poza sieć lokalną są przed wysłaniem szyfrowane AES-GCM sekretem parowania.</translation>
        </message>
        <message>
            <source>Open this screen any time something feels off. If you find Corvane reading or writing somewhere not on this list, that is a bug — open an issue.</source>
            <translation>Otwórz ten ekran, gdy coś wyda Ci się nie tak. Jeśli Corvane czyta lub zapisuje coś, czego nie ma na tej liście, to błąd — zgłoś go.</translation>
        </message>
        <message>
            <source>OpenAI API spend (Costs API) and key checks</source>
            <translation>Wydatki API OpenAI (Costs API) oraz sprawdzanie kluczy</translation>
        </message>
        <message>
            <source>OpenAI sign-in and token refresh</source>
            <translation>Logowanie OpenAI i odświeżanie tokenu</translation>
        </message>
        <message>
            <source>OpenAI usage endpoint for ChatGPT subscription window state.</source>
            <translation>Punkt końcowy użycia OpenAI dla stanu okien subskrypcji ChatGPT.</translation>
        </message>
        <message>
            <source>OpenAI: /backend-api/wham/usage</source>
            <translation>OpenAI: /backend-api/wham/usage</translation>
        </message>
        <message>
            <source>OpenRouter credits and key checks</source>
            <translation>Kredyty OpenRouter i sprawdzanie kluczy</translation>
        </message>
        <message>
            <source>Outbound connections</source>
            <translation>Połączenia wychodzące</translation>
        </message>
        <message>
            <source>Paired phones fetch the encrypted snapshot from this computer over HTTPS (its .local name); Corvane announces itself with mDNS.</source>
            <translation>Sparowane telefony pobierają zaszyfrowaną migawkę z tego komputera przez HTTPS (jego nazwa .local); Corvane ogłasza się przez mDNS.</translation>
        </message>
        <message>
            <source>Price table updates (no account data)</source>
            <translation>Aktualizacje cennika (bez danych konta)</translation>
        </message>
        <message>
            <source>Principles</source>
            <translation>Zasady</translation>
        </message>
        <message>
            <source>Provider Costs/Admin APIs for API spend.</source>
            <translation>Interfejsy Costs/Admin API dostawców dla wydatków API.</translation>
        </message>
        <message>
            <source>Provider key or sign-in value</source>
            <translation>Klucz dostawcy lub dane logowania</translation>
        </message>
        <message>
            <source>Provider list — persisted locally in a JSON file in Corvane's data folder.</source>
            <translation>Lista dostawców — zapisywana lokalnie w pliku JSON w folderze danych Corvane.</translation>
        </message>
        <message>
            <source>Read with: a Secret Service lookup on the service and account attributes, one item, its secret only. Stored in the default collection of this computer's keyring; never synced.</source>
            <translation>Odczyt: wyszukiwanie w Secret Service po atrybutach service i account, jeden element, tylko jego sekret. Przechowywane w domyślnej kolekcji pęku kluczy tego komputera; nigdy nie są synchronizowane.</translation>
        </message>
        <message>
            <source>Scrubbed crash and performance diagnostics (configured by CORVANE_CRASH_REPORT_ENDPOINT)</source>
            <translation>Oczyszczone dane o awariach i wydajności (skonfigurowane przez CORVANE_CRASH_REPORT_ENDPOINT)</translation>
        </message>
        <message>
            <source>Settings (budget, privacy mode, refresh interval) — budget/privacy/provider state persist to JSON files in Corvane's data folder; refresh interval uses the preferences file.</source>
            <translation>Ustawienia (budżet, tryb prywatności, interwał odświeżania) — stan budżetu, prywatności i dostawców jest zapisywany w plikach JSON w folderze danych Corvane; interwał odświeżania w pliku preferencji.</translation>
        </message>
        <message>
            <source>Show the provider's own sign-in pages, which load what those pages load.</source>
            <translation>Pokazują strony logowania dostawcy, które wczytują to, co te strony wczytują.</translation>
        </message>
        <message>
            <source>Sign-in windows</source>
            <translation>Okna logowania</translation>
        </message>
        <message>
            <source>Stored on this computer</source>
            <translation>Zapisane na tym komputerze</translation>
        </message>
        <message>
            <source>Subscription usage: %1 during browser/OAuth sign-in and official usage refreshes.</source>
            <translation>Użycie subskrypcji: %1 podczas logowania w przeglądarce/OAuth i oficjalnych odświeżeń użycia.</translation>
        </message>
        <message>
            <source>Sync: paired devices use HTTPS to the desktop's `.local` hostname on the LAN. The optional off-LAN relay at %1 is on by default and can be turned off in Settings for LAN-only sync. The server receives the AES-GCM encrypted snapshot, account identifier, desktop fingerprint, and any APNs/FCM push token registered for generic refresh wake-ups. We cannot decrypt the snapshot because its key is derived from the pairing secret and never leaves the paired devices.</source>
            <translation>Synchronizacja: sparowane urządzenia łączą się przez HTTPS z nazwą `.local` komputera w sieci lokalnej. Opcjonalny przekaźnik poza siecią lokalną pod adresem %1 jest domyślnie włączony i można go wyłączyć w Ustawieniach, aby synchronizować tylko w sieci lokalnej. Serwer otrzymuje zaszyfrowaną AES-GCM migawkę, identyfikator konta, odcisk komputera i ewentualny token push APNs/FCM zarejestrowany do ogólnych wybudzeń w celu odświeżenia. Nie możemy odszyfrować migawki, ponieważ jej klucz pochodzi z sekretu parowania i nigdy nie opuszcza sparowanych urządzeń.</translation>
        </message>
        <message>
            <source>Technical endpoints</source>
            <translation>Techniczne punkty końcowe</translation>
        </message>
        <message>
            <source>The keyring could not be listed.</source>
            <translation>Nie udało się odczytać listy pęku kluczy.</translation>
        </message>
        <message>
            <source>The keyring did not answer in time, so Corvane could not list its items.</source>
            <translation>Pęk kluczy nie odpowiedział na czas, więc Corvane nie mógł odczytać listy jego elementów.</translation>
        </message>
        <message>
            <source>The keyring is locked, so Corvane could not list its items.</source>
            <translation>Pęk kluczy jest zablokowany, więc Corvane nie mógł odczytać listy jego elementów.</translation>
        </message>
        <message>
            <source>The keyring service stopped, so Corvane could not list its items.</source>
            <translation>Usługa pęku kluczy przestała działać, więc Corvane nie mógł odczytać listy jego elementów.</translation>
        </message>
        <message>
            <source>The keyring's unlock prompt is waiting for you, so Corvane could not list its items yet.</source>
            <translation>Okno odblokowania pęku kluczy czeka na Ciebie, więc Corvane nie mógł jeszcze odczytać listy jego elementów.</translation>
        </message>
        <message>
            <source>This Linux desktop app has no advertising SDK, ads, behavioral analytics, or ad telemetry. Crash reporting is inactive unless this build has a crash-report address configured; when one is, that service receives only scrubbed crash and performance diagnostics.</source>
            <translation>Ta aplikacja na pulpit Linuksa nie zawiera SDK reklamowego, reklam, analityki zachowań ani telemetrii reklamowej. Raportowanie awarii jest nieaktywne, chyba że ta kompilacja ma skonfigurowany adres raportów awarii; wtedy ta usługa otrzymuje wyłącznie oczyszczoną diagnostykę awarii i wydajności.</translation>
        </message>
        <message>
            <source>This network</source>
            <translation>Ta sieć</translation>
        </message>
        <message>
            <source>Vendor status page (incident marks)</source>
            <translation>Strona stanu dostawcy (oznaczenia incydentów)</translation>
        </message>
        <message>
            <source>What Corvane does NOT see</source>
            <translation>Czego Corvane NIE widzi</translation>
        </message>
        <message>
            <source>no key id assigned</source>
            <translation>nie przypisano identyfikatora klucza</translation>
        </message>
        <message>
            <source>not read yet — the keyring's unlock prompt is waiting for you</source>
            <translation>jeszcze nie odczytano — okno odblokowania pęku kluczy czeka na Ciebie</translation>
        </message>
        <message>
            <source>not read — no keyring service is running on this desktop; install or start GNOME Keyring or KDE Wallet</source>
            <translation>nie odczytano — na tym pulpicie nie działa żadna usługa pęku kluczy; zainstaluj lub uruchom GNOME Keyring albo KDE Wallet</translation>
        </message>
        <message>
            <source>not read — the keyring could not read it; click Retry on the Providers tab</source>
            <translation>nie odczytano — pęk kluczy nie mógł go odczytać; kliknij Ponów na karcie Dostawcy</translation>
        </message>
        <message>
            <source>not read — the keyring did not answer in time; click Retry on the Providers tab</source>
            <translation>nie odczytano — pęk kluczy nie odpowiedział na czas; kliknij Ponów na karcie Dostawcy</translation>
        </message>
        <message>
            <source>not read — the keyring is locked; unlock it, then click Retry on the Providers tab</source>
            <translation>nie odczytano — pęk kluczy jest zablokowany; odblokuj go, a potem kliknij Ponów na karcie Dostawcy</translation>
        </message>
        <message>
            <source>not read — the keyring service stopped; start it again, then click Retry on the Providers tab</source>
            <translation>nie odczytano — usługa pęku kluczy przestała działać; uruchom ją ponownie, a potem kliknij Ponów na karcie Dostawcy</translation>
        </message>
        <message>
            <source>not stored — add via Providers tab</source>
            <translation>nie zapisano — dodaj na karcie Dostawcy</translation>
        </message>
        <message>
            <source>service %1, account %2</source>
            <translation>usługa %1, konto %2</translation>
        </message>
        <message>
            <source>stored - never logged, never sent off-device</source>
            <translation>zapisany - nigdy w dzienniku, nigdy nie opuszcza urządzenia</translation>
        </message>
    </context>
    <context>
        <name>DiagnosticsSettings</name>
        <message>
            <source>App version</source>
            <translation>Wersja aplikacji</translation>
        </message>
        <message>
            <source>Application id</source>
            <translation>Identyfikator aplikacji</translation>
        </message>
        <message>
            <source>Auto-updates</source>
            <translation>Automatyczne aktualizacje</translation>
        </message>
        <message>
            <source>Core library</source>
            <translation>Biblioteka rdzenia</translation>
        </message>
        <message>
            <source>Corvane could not turn off start at login. Remove dev.fennory.corvane.desktop from your autostart folder or from your desktop's startup applications.</source>
            <translation>Corvane nie mógł wyłączyć uruchamiania przy logowaniu. Usuń dev.fennory.corvane.desktop z folderu autostartu lub z aplikacji startowych pulpitu.</translation>
        </message>
        <message>
            <source>Corvane could not turn on start at login. Check that your autostart folder ($XDG_CONFIG_HOME/autostart, usually ~/.config/autostart) can be written, then try again.</source>
            <translation>Corvane nie mógł włączyć uruchamiania przy logowaniu. Sprawdź, czy folder autostartu ($XDG_CONFIG_HOME/autostart, zwykle ~/.config/autostart) jest zapisywalny, i spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Corvane is local-first. No inference proxy, no prompt or completion storage, and no behavioral analytics. Provider keys live in the desktop keyring (Secret Service). A build configured with a crash-report address sends that service only scrubbed crash and performance diagnostics.</source>
            <translation>Corvane działa lokalnie. Bez pośrednika do modeli, bez przechowywania promptów i odpowiedzi, bez analityki zachowań. Klucze dostawców są w pęku kluczy pulpitu (Secret Service). Kompilacja skonfigurowana z adresem raportów awarii wysyła tam wyłącznie oczyszczone dane o awariach i wydajności.</translation>
        </message>
        <message>
            <source>Corvane private repository</source>
            <translation>Prywatne repozytorium Corvane</translation>
        </message>
        <message>
            <source>Not configured for this build</source>
            <translation>Nieskonfigurowane w tej kompilacji</translation>
        </message>
        <message>
            <source>Pricing snapshot</source>
            <translation>Cennik</translation>
        </message>
        <message>
            <source>Privacy Policy</source>
            <translation>Polityka prywatności</translation>
        </message>
        <message>
            <source>Signed updates, checked daily</source>
            <translation>Podpisane aktualizacje, sprawdzane codziennie</translation>
        </message>
        <message>
            <source>Source</source>
            <translation>Źródło</translation>
        </message>
        <message>
            <source>Start at login is unavailable: Corvane found no configuration folder or could not read its autostart entry. Check $XDG_CONFIG_HOME/autostart, then try again.</source>
            <translation>Uruchamianie przy logowaniu jest niedostępne: Corvane nie znalazł folderu konfiguracji lub nie mógł odczytać swojego wpisu autostartu. Sprawdź $XDG_CONFIG_HOME/autostart i spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Start at login status could not be confirmed. Check your desktop's startup applications and try again.</source>
            <translation>Nie udało się potwierdzić stanu uruchamiania przy logowaniu. Sprawdź aplikacje startowe pulpitu i spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Support</source>
            <translation>Pomoc</translation>
        </message>
        <message>
            <source>Terms of Service</source>
            <translation>Warunki korzystania</translation>
        </message>
        <message>
            <source>Unofficial connector acknowledgements reset.</source>
            <translation>Potwierdzenia nieoficjalnych połączeń zostały zresetowane.</translation>
        </message>
        <message>
            <source>Your desktop needs approval before Corvane can start at login. Allow Corvane in your desktop's startup applications.</source>
            <translation>Pulpit wymaga zgody, zanim Corvane będzie mógł uruchamiać się przy logowaniu. Zezwól na Corvane w aplikacjach startowych pulpitu.</translation>
        </message>
    </context>
    <context>
        <name>DiagnosticsSettingsPage</name>
        <message>
            <source>About</source>
            <translation>O programie</translation>
        </message>
        <message>
            <source>Acknowledgements</source>
            <translation>Podziękowania</translation>
        </message>
        <message>
            <source>Applies only to this computer. Corvane adds itself to your desktop's startup applications (an XDG autostart entry).</source>
            <translation>Dotyczy tylko tego komputera. Corvane dodaje się do aplikacji startowych pulpitu (wpis autostartu XDG).</translation>
        </message>
        <message>
            <source>Check now</source>
            <translation>Sprawdź teraz</translation>
        </message>
        <message>
            <source>On this computer</source>
            <translation>Na tym komputerze</translation>
        </message>
        <message>
            <source>Open Autostart Folder</source>
            <translation>Otwórz folder autostartu</translation>
        </message>
        <message>
            <source>Reset unofficial connector disclosures</source>
            <translation>Resetuj informacje o nieoficjalnych połączeniach</translation>
        </message>
        <message>
            <source>Send feedback</source>
            <translation>Wyślij opinię</translation>
        </message>
        <message>
            <source>Show welcome / onboarding</source>
            <translation>Pokaż powitanie / wprowadzenie</translation>
        </message>
        <message>
            <source>Start Corvane automatically when you sign in to this computer.</source>
            <translation>Uruchamiaj Corvane automatycznie po zalogowaniu na tym komputerze.</translation>
        </message>
        <message>
            <source>Start at login</source>
            <translation>Uruchamiaj przy logowaniu</translation>
        </message>
    </context>
    <context>
        <name>HistoryView</name>
        <message>
            <source>%1%</source>
            <translation>%1%</translation>
        </message>
        <message>
            <source>Change</source>
            <translation>Zmiana</translation>
        </message>
        <message>
            <source>Change since reset</source>
            <translation>Zmiana od resetu</translation>
        </message>
        <message>
            <source>Cycle %1</source>
            <translation>Cykl %1</translation>
        </message>
        <message>
            <source>Cycles: %1</source>
            <translation>Cykle: %1</translation>
        </message>
        <message>
            <source>History is built from the snapshots this device accepts. The first points appear after the next refresh.</source>
            <translation>Historia powstaje z migawek przyjętych przez to urządzenie. Pierwsze punkty pojawią się po następnym odświeżeniu.</translation>
        </message>
        <message>
            <source>History unavailable</source>
            <translation>Historia niedostępna</translation>
        </message>
        <message>
            <source>Latest</source>
            <translation>Ostatnio</translation>
        </message>
        <message>
            <source>No samples in the last 12 months.</source>
            <translation>Brak pomiarów z ostatnich 12 miesięcy.</translation>
        </message>
        <message>
            <source>No samples in the last 24 hours.</source>
            <translation>Brak pomiarów z ostatnich 24 godzin.</translation>
        </message>
        <message>
            <source>No samples in the last 30 days.</source>
            <translation>Brak pomiarów z ostatnich 30 dni.</translation>
        </message>
        <message>
            <source>No samples in the last 7 days.</source>
            <translation>Brak pomiarów z ostatnich 7 dni.</translation>
        </message>
        <message>
            <source>No samples in the last 90 days.</source>
            <translation>Brak pomiarów z ostatnich 90 dni.</translation>
        </message>
        <message>
            <source>No usage recorded yet</source>
            <translation>Nie zapisano jeszcze użycia</translation>
        </message>
        <message>
            <source>Range</source>
            <translation>Zakres</translation>
        </message>
        <message>
            <source>Samples</source>
            <translation>Próbki</translation>
        </message>
        <message>
            <source>Showing %1 of %2 observations</source>
            <translation>Pokazano %1 z %2 pomiarów</translation>
        </message>
        <message numerus="yes">
            <source>from %n samples in this reset cycle</source>
            <translation>
                <numerusform>z %n próbki w tym cyklu resetu</numerusform>
                <numerusform>z %n próbek w tym cyklu resetu</numerusform>
                <numerusform>z %n próbek w tym cyklu resetu</numerusform>
            </translation>
        </message>
        <message>
            <source>from 1 sample in this reset cycle</source>
            <translation>z 1 próbki w tym cyklu resetu</translation>
        </message>
        <message>
            <source>lasts until the reset</source>
            <translation>wystarczy do resetu</translation>
        </message>
    </context>
    <context>
        <name>KeySaving</name>
        <message>
            <source>%1 could not check the key: its service is failing right now (HTTP 5xx). The key is saved; the figures follow at the next refresh.</source>
            <translation>%1 nie mógł sprawdzić klucza: jego usługa ma teraz awarię (HTTP 5xx). Klucz jest zapisany; dane pojawią się przy następnym odświeżeniu.</translation>
        </message>
        <message>
            <source>No keyring service is running on this desktop, so the key cannot be kept. Install or start GNOME Keyring or KDE Wallet, then save again — the key stays in this sheet until you close it.</source>
            <translation>Na tym pulpicie nie działa żadna usługa pęku kluczy, więc klucza nie da się przechować. Zainstaluj lub uruchom GNOME Keyring albo KDE Wallet, a potem zapisz ponownie — klucz zostaje w tym oknie, dopóki go nie zamkniesz.</translation>
        </message>
        <message>
            <source>The keyring did not answer in time, so the key was not saved. Save again — the key stays in this sheet until you close it.</source>
            <translation>Pęk kluczy nie odpowiedział na czas, więc klucza nie zapisano. Zapisz ponownie — klucz zostaje w tym oknie, dopóki go nie zamkniesz.</translation>
        </message>
        <message>
            <source>The keyring is locked, so the key was not saved. Unlock it and save again — the key stays in this sheet until you close it.</source>
            <translation>Pęk kluczy jest zablokowany, więc klucza nie zapisano. Odblokuj go i zapisz ponownie — klucz zostaje w tym oknie, dopóki go nie zamkniesz.</translation>
        </message>
        <message>
            <source>The keyring service stopped, so the key was not saved. Start it again and save again — the key stays in this sheet until you close it.</source>
            <translation>Usługa pęku kluczy przestała działać, więc klucza nie zapisano. Uruchom ją ponownie i zapisz jeszcze raz — klucz zostaje w tym oknie, dopóki go nie zamkniesz.</translation>
        </message>
        <message>
            <source>The keyring's unlock prompt is waiting for you, so the key was not saved yet. Unlock it and save again — the key stays in this sheet until you close it.</source>
            <translation>Okno odblokowania pęku kluczy czeka na Ciebie, więc klucza jeszcze nie zapisano. Odblokuj go i zapisz ponownie — klucz zostaje w tym oknie, dopóki go nie zamkniesz.</translation>
        </message>
    </context>
    <context>
        <name>LaunchEntry</name>
        <message>
            <source>%1 cannot be used (%2). Remove it, or make it a file you can read and write, then open Corvane again. Your saved data has not been changed.</source>
            <translation>Nie można użyć %1 (%2). Usuń go albo zrób z niego plik, który możesz odczytać i zapisać, a potem otwórz Corvane ponownie. Zapisane dane nie zostały zmienione.</translation>
        </message>
        <message>
            <source>Corvane cannot use one of its lock files</source>
            <translation>Corvane nie może użyć jednego ze swoich plików blokady</translation>
        </message>
        <message>
            <source>Corvane could not take over background sync</source>
            <translation>Corvane nie mógł przejąć synchronizacji w tle</translation>
        </message>
        <message>
            <source>Wait a moment and open Corvane again. Your saved data has not been changed.</source>
            <translation>Poczekaj chwilę i otwórz Corvane ponownie. Zapisane dane nie zostały zmienione.</translation>
        </message>
    </context>
    <context>
        <name>LocalDataWipe</name>
        <message>
            <source>All local Corvane data deleted. Corvane quits now; open it again to start fresh.</source>
            <translation>Usunięto wszystkie lokalne dane Corvane. Corvane zamknie się teraz; uruchom go ponownie, aby zacząć od nowa.</translation>
        </message>
        <message>
            <source>Background sync after quitting</source>
            <translation>Synchronizacja w tle po zamknięciu</translation>
        </message>
        <message>
            <source>Desktop widgets at login</source>
            <translation>Widżety pulpitu przy logowaniu</translation>
        </message>
        <message>
            <source>Local snapshots, caches, and Corvane keyring entries were removed.</source>
            <translation>Usunięto lokalne migawki, pamięci podręczne i wpisy Corvane w pęku kluczy.</translation>
        </message>
        <message>
            <source>Some items could not be removed: </source>
            <translation>Nie udało się usunąć niektórych elementów: </translation>
        </message>
        <message>
            <source>Some local Corvane data could not be deleted. Corvane quits now.</source>
            <translation>Nie udało się usunąć części lokalnych danych Corvane. Corvane zamknie się teraz.</translation>
        </message>
        <message>
            <source>Start at login</source>
            <translation>Uruchamianie przy logowaniu</translation>
        </message>
    </context>
    <context>
        <name>MenuBarDataAgeView</name>
        <message>
            <source>Data %@ old</source>
            <translation>Dane sprzed %@</translation>
        </message>
        <message>
            <source>Data age unknown</source>
            <translation>Wiek danych nieznany</translation>
        </message>
    </context>
    <context>
        <name>MenuBarExtra</name>
        <message>
            <source>Show Tray Popup</source>
            <translation>Pokaż okienko zasobnika</translation>
        </message>
    </context>
    <context>
        <name>MenuBarLabel</name>
        <message>
            <source>%@ left</source>
            <translation>zostało %@</translation>
        </message>
        <message>
            <source>%dd left</source>
            <translation>zostało %d d</translation>
        </message>
        <message>
            <source>API %@</source>
            <translation>API %@</translation>
        </message>
        <message>
            <source>Spent this month %s</source>
            <translation>Wydano w tym miesiącu %s</translation>
        </message>
        <message>
            <source>Subs %@</source>
            <translation>Subskr. %@</translation>
        </message>
        <message>
            <source>last day</source>
            <translation>ostatni dzień</translation>
        </message>
    </context>
    <context>
        <name>MenuBarPopover</name>
        <message>
            <source>% used · ↻ time until reset</source>
            <translation>% zużycia · ↻ czas do odnowienia</translation>
        </message>
        <message>
            <source>%@ of budget</source>
            <translation>%@ budżetu</translation>
        </message>
        <message>
            <source>%@ used</source>
            <translation>wykorzystano %@</translation>
        </message>
        <message>
            <source>%@/mo</source>
            <translation>%@/mies.</translation>
        </message>
        <message>
            <source>%lld</source>
            <translation>%lld</translation>
        </message>
        <message>
            <source>(estimated price)</source>
            <translation>(cena szacunkowa)</translation>
        </message>
        <message>
            <source>(price not set)</source>
            <translation>(cena nieustawiona)</translation>
        </message>
        <message>
            <source>+ %lld more in Providers tab</source>
            <translation>+ %lld więcej w karcie Dostawcy</translation>
        </message>
        <message>
            <source>API %@</source>
            <translation>API %@</translation>
        </message>
        <message>
            <source>API key</source>
            <translation>klucz API</translation>
        </message>
        <message>
            <source>All</source>
            <translation>Wszystkie</translation>
        </message>
        <message>
            <source>All providers up to date</source>
            <translation>Wszyscy dostawcy są aktualni</translation>
        </message>
        <message>
            <source>Budget total</source>
            <translation>Suma budżetu</translation>
        </message>
        <message>
            <source>Enabled providers (%lld)</source>
            <translation>Włączeni dostawcy (%lld)</translation>
        </message>
        <message>
            <source>Highest %@</source>
            <translation>Najwyżej %@</translation>
        </message>
        <message>
            <source>Left and Right arrow keys scroll the tiles</source>
            <translation>Klawisze strzałek w lewo i w prawo przewijają kafelki</translation>
        </message>
        <message>
            <source>Month to date</source>
            <translation>Od początku miesiąca</translation>
        </message>
        <message>
            <source>Monthly costs</source>
            <translation>Koszty miesięczne</translation>
        </message>
        <message>
            <source>Monthly spend</source>
            <translation>Wydatki w miesiącu</translation>
        </message>
        <message>
            <source>Most at risk</source>
            <translation>Najbardziej zagrożone</translation>
        </message>
        <message>
            <source>Most recent change</source>
            <translation>Ostatnia zmiana</translation>
        </message>
        <message>
            <source>No subscription windows for this provider filter.</source>
            <translation>Brak okien subskrypcji dla tego filtra dostawców.</translation>
        </message>
        <message>
            <source>Open Corvane</source>
            <translation>Otwórz Corvane</translation>
        </message>
        <message>
            <source>Open Settings &gt; Tray</source>
            <translation>Otwórz Ustawienia &gt; Zasobnik</translation>
        </message>
        <message>
            <source>Open main window</source>
            <translation>Otwórz okno główne</translation>
        </message>
        <message>
            <source>Pin %@ to the tray</source>
            <translation>Przypnij %@ do zasobnika</translation>
        </message>
        <message>
            <source>Pin to tray</source>
            <translation>Przypnij do zasobnika</translation>
        </message>
        <message>
            <source>Pinned window burn rate: %@</source>
            <translation>Tempo zużycia przypiętego okna: %@</translation>
        </message>
        <message>
            <source>Provider filter</source>
            <translation>Filtr dostawców</translation>
        </message>
        <message>
            <source>Quit</source>
            <translation>Zakończ</translation>
        </message>
        <message>
            <source>Quit Corvane</source>
            <translation>Zakończ Corvane</translation>
        </message>
        <message>
            <source>Refresh</source>
            <translation>Odśwież</translation>
        </message>
        <message>
            <source>Refresh all providers</source>
            <translation>Odśwież wszystkich dostawców</translation>
        </message>
        <message>
            <source>Set price</source>
            <translation>Ustaw cenę</translation>
        </message>
        <message>
            <source>Show %@ providers</source>
            <translation>Pokaż dostawców: %@</translation>
        </message>
        <message>
            <source>Sign in again</source>
            <translation>Zaloguj się ponownie</translation>
        </message>
        <message>
            <source>Sign in to %@ again</source>
            <translation>Zaloguj się ponownie do %@</translation>
        </message>
        <message>
            <source>Sign-in expired</source>
            <translation>Logowanie wygasło</translation>
        </message>
        <message>
            <source>Some providers need attention</source>
            <translation>Niektórzy dostawcy wymagają uwagi</translation>
        </message>
        <message>
            <source>Specific window</source>
            <translation>Wybrane okno</translation>
        </message>
        <message>
            <source>Subs %@</source>
            <translation>Subskr. %@</translation>
        </message>
        <message>
            <source>Unpin %@ from the tray</source>
            <translation>Odepnij %@ z zasobnika</translation>
        </message>
        <message>
            <source>Usage and quota wallet</source>
            <translation>Zużycie i portfel limitów</translation>
        </message>
        <message>
            <source>View</source>
            <translation>Widok</translation>
        </message>
        <message>
            <source>View options</source>
            <translation>Opcje widoku</translation>
        </message>
        <message>
            <source>View style</source>
            <translation>Styl widoku</translation>
        </message>
        <message>
            <source>no key</source>
            <translation>brak klucza</translation>
        </message>
        <message>
            <source>≈ estimate</source>
            <translation>≈ szacunek</translation>
        </message>
    </context>
    <context>
        <name>NotificationDispatcher</name>
        <message>
            <source>Corvane has not been able to refresh your usage for a while. Check your internet connection and your providers' sign-ins, then refresh.</source>
            <translation>Corvane od pewnego czasu nie może odświeżyć danych o zużyciu. Sprawdź połączenie z internetem i logowania u dostawców, a potem odśwież.</translation>
        </message>
        <message>
            <source>Usage data has stopped updating</source>
            <translation>Dane o zużyciu przestały się aktualizować</translation>
        </message>
    </context>
    <context>
        <name>OAuthError</name>
        <message>
            <source>Could not open the default browser.</source>
            <translation>Nie udało się otworzyć domyślnej przeglądarki.</translation>
        </message>
        <message>
            <source>Could not read id_token from OAuth response.</source>
            <translation>Nie udało się odczytać id_token z odpowiedzi OAuth.</translation>
        </message>
        <message>
            <source>OAuth callback arrived at the wrong path.</source>
            <translation>Powrót OAuth trafił pod złą ścieżkę.</translation>
        </message>
        <message>
            <source>OAuth callback did not contain an authorization code.</source>
            <translation>Powrót OAuth nie zawierał kodu autoryzacji.</translation>
        </message>
        <message>
            <source>OAuth callback has mismatched state. Aborted sign-in.</source>
            <translation>Powrót OAuth ma niezgodny parametr state. Przerwano logowanie.</translation>
        </message>
        <message>
            <source>OAuth callback was malformed.</source>
            <translation>Powrót OAuth był nieprawidłowy.</translation>
        </message>
        <message>
            <source>OAuth callback was not a GET request.</source>
            <translation>Powrót OAuth nie był żądaniem GET.</translation>
        </message>
        <message>
            <source>OAuth code exchange failed: </source>
            <translation>Wymiana kodu OAuth nie powiodła się: </translation>
        </message>
        <message>
            <source>Port 1455 is busy — close the other process or use the paste flow.</source>
            <translation>Port 1455 jest zajęty — zamknij inny proces albo użyj wklejania tokenu.</translation>
        </message>
        <message>
            <source>Sign-in did not complete within 5 minutes.</source>
            <translation>Logowanie nie zakończyło się w ciągu 5 minut.</translation>
        </message>
    </context>
    <context>
        <name>OnboardingSheet</name>
        <message>
            <source>"An application wants access to the keyring 'Login', but it is locked."</source>
            <translation>„Aplikacja chce uzyskać dostęp do pęku kluczy 'Login', ale jest on zablokowany.”</translation>
        </message>
        <message>
            <source>%1 and %2</source>
            <translation>%1 i %2</translation>
        </message>
        <message>
            <source>API</source>
            <translation>API</translation>
        </message>
        <message>
            <source>API spend month-to-date from each provider's billing API (OpenAI Costs, Anthropic Admin Cost Report, etc.).</source>
            <translation>Wydatki API od początku miesiąca z rozliczeniowego API każdego dostawcy (OpenAI Costs, Anthropic Admin Cost Report itp.).</translation>
        </message>
        <message>
            <source>About keyring prompts</source>
            <translation>O pytaniach pęku kluczy</translation>
        </message>
        <message>
            <source>BETA providers and how to help</source>
            <translation>Dostawcy BETA i jak pomóc</translation>
        </message>
        <message>
            <source>Back</source>
            <translation>Wstecz</translation>
        </message>
        <message>
            <source>Cache the parsed numbers locally as JSON files under %1.</source>
            <translation>Zapisuje odczytane liczby lokalnie jako pliki JSON w %1.</translation>
        </message>
        <message>
            <source>Corvane DOES</source>
            <translation>Co Corvane robi</translation>
        </message>
        <message>
            <source>Corvane DOES NOT</source>
            <translation>Czego Corvane NIE robi</translation>
        </message>
        <message>
            <source>Corvane is a viewer. It never sends prompts to any model and never sees the content of your AI conversations.</source>
            <translation>Corvane tylko pokazuje dane. Nigdy nie wysyła promptów do żadnego modelu i nigdy nie widzi treści Twoich rozmów z AI.</translation>
        </message>
        <message>
            <source>Corvane stores every cookie and API key in the system keyring. When the keyring is locked, the desktop asks for its password before Corvane can read an item, with a prompt like:</source>
            <translation>Corvane przechowuje każde ciasteczko i klucz API w systemowym pęku kluczy. Gdy pęk kluczy jest zablokowany, pulpit prosi o jego hasło, zanim Corvane odczyta wpis, na przykład tak:</translation>
        </message>
        <message>
            <source>Examples: Anthropic Admin API, OpenAI Costs API.</source>
            <translation>Przykłady: Anthropic Admin API, OpenAI Costs API.</translation>
        </message>
        <message>
            <source>Examples: Claude Pro, ChatGPT Plus.</source>
            <translation>Przykłady: Claude Pro, ChatGPT Plus.</translation>
        </message>
        <message>
            <source>Flat $/mo plan. Corvane shows utilization of your 5h, weekly, or monthly windows.</source>
            <translation>Stała opłata miesięczna. Corvane pokazuje wykorzystanie okien 5-godzinnych, tygodniowych lub miesięcznych.</translation>
        </message>
        <message>
            <source>Get started</source>
            <translation>Zaczynamy</translation>
        </message>
        <message>
            <source>How to help</source>
            <translation>Jak pomóc</translation>
        </message>
        <message>
            <source>If prompts repeat every launch</source>
            <translation>Jeśli pytania powtarzają się przy każdym uruchomieniu</translation>
        </message>
        <message>
            <source>If you (or an AI assistant) figured out which cookie name carries usage data for that provider, paste the NAME into the email body and the next release can wire it up.</source>
            <translation>Jeśli Ty (lub asystent AI) ustalisz, które ciasteczko niesie dane o użyciu tego dostawcy, wklej jego NAZWĘ do treści e-maila, a następna wersja może to obsłużyć.</translation>
        </message>
        <message>
            <source>Install Corvane on your phone, then open Settings → Share with mobile devices on this computer. Scan the pairing QR code in the phone app; pairing codes expire after 5 minutes.</source>
            <translation>Zainstaluj Corvane na telefonie, a potem otwórz na tym komputerze Ustawienia → Udostępnianie urządzeniom mobilnym. Zeskanuj kod QR parowania w aplikacji na telefonie; kody parowania wygasają po 5 minutach.</translation>
        </message>
        <message>
            <source>Local notifications when any session window or monthly budget crosses a threshold.</source>
            <translation>Lokalne powiadomienia, gdy okno sesji lub miesięczny budżet przekroczy próg.</translation>
        </message>
        <message>
            <source>Make outbound HTTPS calls to the providers' own billing/usage endpoints (e.g. %1), to fetch the model price catalogue and to read the status pages of two providers.</source>
            <translation>Łączy się przez HTTPS z punktami rozliczeń i użycia samych dostawców (np. %1), pobiera katalog cen modeli i czyta strony statusu dwóch dostawców.</translation>
        </message>
        <message>
            <source>Make outbound HTTPS calls to the providers' own billing/usage endpoints, to fetch the model price catalogue and to read the status pages of two providers.</source>
            <translation>Łączy się przez HTTPS z punktami rozliczeń i użycia samych dostawców, pobiera katalog cen modeli i czyta strony statusu dwóch dostawców.</translation>
        </message>
        <message>
            <source>Next</source>
            <translation>Dalej</translation>
        </message>
        <message>
            <source>One tray gauge + customizable rotating chips so the cost is glanceable without opening the app.</source>
            <translation>Jeden wskaźnik w zasobniku i konfigurowalne, zmieniające się etykiety, by koszt był widoczny bez otwierania aplikacji.</translation>
        </message>
        <message>
            <source>Open a BETA provider's Connect sheet → **Copy diagnostic** puts a sanitized report on the clipboard: cookie / key NAMES, OS / app version and the last error, never your cookie or key VALUES.</source>
            <translation>Otwórz okno połączenia dostawcy BETA → **Kopiuj diagnostykę** kopiuje oczyszczony raport do schowka: NAZWY ciasteczek i kluczy, wersję systemu i aplikacji oraz ostatni błąd, nigdy WARTOŚCI ciasteczek ani kluczy.</translation>
        </message>
        <message>
            <source>Open a BETA provider's Connect sheet → use the **Report issue** button at the top.</source>
            <translation>Otwórz okno połączenia dostawcy BETA → użyj przycisku **Zgłoś problem** na górze.</translation>
        </message>
        <message>
            <source>Pair with your phone</source>
            <translation>Sparuj z telefonem</translation>
        </message>
        <message>
            <source>Pay-per-token billing. Corvane shows month-to-date spend from the provider billing endpoint.</source>
            <translation>Rozliczenie za tokeny. Corvane pokazuje wydatki od początku miesiąca z punktu rozliczeń dostawcy.</translation>
        </message>
        <message>
            <source>Privacy &amp; security — what Corvane does and does not do</source>
            <translation>Prywatność i bezpieczeństwo — co Corvane robi, a czego nie</translation>
        </message>
        <message>
            <source>Recommended</source>
            <translation>Zalecane</translation>
        </message>
        <message>
            <source>Route any chat / prompt / completion through itself.</source>
            <translation>Nie przepuszcza przez siebie żadnych czatów, promptów ani odpowiedzi.</translation>
        </message>
        <message>
            <source>Send no crash reports: no crash-report service is configured in this build.</source>
            <translation>Nie wysyła raportów o awariach: ta wersja nie ma skonfigurowanej usługi raportów.</translation>
        </message>
        <message>
            <source>Send prompts, credentials, behavioral analytics, or ad telemetry to any server, or provider usage figures in readable form.</source>
            <translation>Nie wysyła na żaden serwer promptów, danych logowania, analityki zachowań ani telemetrii reklamowej, ani danych o użyciu w czytelnej postaci.</translation>
        </message>
        <message>
            <source>Send scrubbed crash/performance diagnostics to %1 so crashes can be fixed.</source>
            <translation>Wysyła oczyszczoną diagnostykę awarii i wydajności do %1, aby można było naprawiać błędy.</translation>
        </message>
        <message>
            <source>Skip</source>
            <translation>Pomiń</translation>
        </message>
        <message>
            <source>Some provider connectors are marked BETA because they depend on provider-specific pages or limited public usage APIs.</source>
            <translation>Niektóre łączniki dostawców są oznaczone jako BETA, bo zależą od stron konkretnego dostawcy albo od ograniczonych publicznych API zużycia.</translation>
        </message>
        <message>
            <source>Some providers can be both: OpenAI subscription + OpenAI API count separately.</source>
            <translation>Niektórzy dostawcy mogą być jednym i drugim: subskrypcja OpenAI i API OpenAI liczą się osobno.</translation>
        </message>
        <message>
            <source>Step %1 of %2</source>
            <translation>Krok %1 z %2</translation>
        </message>
        <message>
            <source>Store provider session cookies + API keys in the system keyring (Secret Service), on this device only.</source>
            <translation>Przechowuje ciasteczka sesji dostawców i klucze API w systemowym pęku kluczy (Secret Service), tylko na tym urządzeniu.</translation>
        </message>
        <message>
            <source>Store the content of your messages, ever.</source>
            <translation>Nigdy nie przechowuje treści Twoich wiadomości.</translation>
        </message>
        <message>
            <source>Subscription</source>
            <translation>Subskrypcja</translation>
        </message>
        <message>
            <source>Subscription windows (Claude's 5-hour session and weekly limits, ChatGPT's 5-hour and weekly limits, …) pulled from official utilization endpoints when they exist.</source>
            <translation>Okna subskrypcji (5-godzinna sesja i limity tygodniowe Claude, 5-godzinny i tygodniowy limit ChatGPT, …) pobierane z oficjalnych punktów wykorzystania, jeśli istnieją.</translation>
        </message>
        <message>
            <source>Subscriptions vs API spend</source>
            <translation>Subskrypcje a wydatki na API</translation>
        </message>
        <message>
            <source>Sync your secrets to any cloud or backend.</source>
            <translation>Nie synchronizuje Twoich sekretów z żadną chmurą ani serwerem.</translation>
        </message>
        <message>
            <source>Thanks for testing. Corvane only gets better with the BETA reports.</source>
            <translation>Dziękujemy za testy. Dzięki zgłoszeniom BETA Corvane staje się coraz lepszy.</translation>
        </message>
        <message>
            <source>That opens a prefilled email to %1. The body is sanitized — it carries cookie / key NAMES, OS / app version and the last error, but never your cookie or key VALUES.</source>
            <translation>Otworzy się wstępnie wypełniony e-mail do %1. Treść jest oczyszczona — zawiera NAZWY ciasteczek i kluczy, wersję systemu i aplikacji oraz ostatni błąd, ale nigdy WARTOŚCI ciasteczek ani kluczy.</translation>
        </message>
        <message>
            <source>The connect sheet (cookie capture or API key paste) works and saves the secret to the keyring.</source>
            <translation>Okno połączenia (przechwycenie ciasteczka lub wklejenie klucza API) działa i zapisuje sekret w pęku kluczy.</translation>
        </message>
        <message>
            <source>The live usage / cost rendering may not work yet — sometimes the provider doesn't publish a usage endpoint at all.</source>
            <translation>Bieżące użycie i koszty mogą jeszcze nie działać — czasem dostawca w ogóle nie udostępnia punktu z danymi o użyciu.</translation>
        </message>
        <message>
            <source>This desktop shows no tray, so the cost is glanceable in desktop widgets and Corvane's window; Corvane stops when its window is closed.</source>
            <translation>Ten pulpit nie ma zasobnika systemowego, więc koszty widać w widżetach na pulpicie i w oknie Corvane; Corvane kończy działanie po zamknięciu okna.</translation>
        </message>
        <message>
            <source>This is normal and a good thing — it means the keyring is enforcing access control.</source>
            <translation>To normalne i dobre — oznacza, że pęk kluczy pilnuje dostępu.</translation>
        </message>
        <message>
            <source>Track every AI subscription + API in one place</source>
            <translation>Wszystkie subskrypcje AI i API w jednym miejscu</translation>
        </message>
        <message>
            <source>Type your keyring password when asked. Most desktops unlock the login keyring when you sign in, so the prompt appears rarely.</source>
            <translation>Wpisz hasło pęku kluczy, gdy pojawi się pytanie. Większość pulpitów odblokowuje pęk kluczy logowania przy zalogowaniu, więc pytanie pojawia się rzadko.</translation>
        </message>
        <message>
            <source>Welcome to Corvane</source>
            <translation>Witaj w Corvane</translation>
        </message>
        <message>
            <source>What BETA means</source>
            <translation>Co oznacza BETA</translation>
        </message>
        <message>
            <source>Why so many prompts? Corvane reads each secret from the keyring afresh on every refresh instead of keeping it in memory, so your secrets stay locked away between refreshes.</source>
            <translation>Skąd tyle pytań? Corvane przy każdym odświeżeniu czyta każdy sekret z pęku kluczy na nowo, zamiast trzymać go w pamięci, więc między odświeżeniami Twoje sekrety pozostają pod zamknięciem.</translation>
        </message>
        <message>
            <source>With relay publishing switched on, upload a snapshot of your usage figures sealed end to end for your paired phones; the relay cannot read it.</source>
            <translation>Przy włączonym publikowaniu przez przekaźnik wysyła migawkę Twoich danych o użyciu, zaszyfrowaną end-to-end dla sparowanych telefonów; przekaźnik nie może jej odczytać.</translation>
        </message>
        <message>
            <source>You can audit which keys exist with your keyring manager (for example Passwords and Keys) → search for “Corvane” (its items are named “Corvane - …”). Corvane never reads anything outside its own service id.</source>
            <translation>Zapisane klucze możesz sprawdzić w menedżerze kluczy (np. Hasła i klucze) → wyszukaj „Corvane” (jego wpisy nazywają się „Corvane - …”). Corvane nigdy nie czyta niczego poza własnym identyfikatorem usługi.</translation>
        </message>
        <message>
            <source>You can review the privacy policy and Data Inventory any time from Settings.</source>
            <translation>Politykę prywatności i Inwentarz danych możesz w każdej chwili przejrzeć w Ustawieniach.</translation>
        </message>
        <message>
            <source>Your login keyring probably has a different password from your account, or it is not unlocked at sign-in. Give it your login password so the desktop unlocks it for you.</source>
            <translation>Pęk kluczy logowania ma prawdopodobnie inne hasło niż Twoje konto albo nie jest odblokowywany przy zalogowaniu. Ustaw mu hasło logowania, a pulpit odblokuje go za Ciebie.</translation>
        </message>
    </context>
    <context>
        <name>Overview</name>
        <message>
            <source> / mo</source>
            <translation> / mies.</translation>
        </message>
        <message>
            <source>%1 / %2</source>
            <translation>%1 / %2</translation>
        </message>
        <message>
            <source>%1 / uncapped</source>
            <translation>%1 / bez limitu</translation>
        </message>
        <message>
            <source>%1 at %2% — approaching the limit</source>
            <translation>%1: %2% — blisko limitu</translation>
        </message>
        <message>
            <source>%1 at %2% — pace +%3% ahead</source>
            <translation>%1: %2% — tempo +%3% przed czasem</translation>
        </message>
        <message>
            <source>%1 banked</source>
            <translation>%1 w zapasie</translation>
        </message>
        <message>
            <source>%1 this month</source>
            <translation>%1 w tym mies.</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>%1: amount hidden</source>
            <translation>%1: kwota ukryta</translation>
        </message>
        <message>
            <source>(estimated price)</source>
            <translation>(cena szacunkowa)</translation>
        </message>
        <message>
            <source>(price not set)</source>
            <translation>(cena nieustawiona)</translation>
        </message>
        <message>
            <source>1 · Subscription usage</source>
            <translation>1 · Użycie subskrypcji</translation>
        </message>
        <message>
            <source>2 · Credits &amp; reset wallet</source>
            <translation>2 · Środki i zapasowe resety</translation>
        </message>
        <message>
            <source>3 · API spend</source>
            <translation>3 · Wydatki na API</translation>
        </message>
        <message>
            <source>API key in the keyring. Press Refresh to update.</source>
            <translation>Klucz API jest w pęku kluczy. Naciśnij Odśwież, aby zaktualizować.</translation>
        </message>
        <message>
            <source>API spend</source>
            <translation>Wydatki API</translation>
        </message>
        <message>
            <source>Advanced manual recovery</source>
            <translation>Zaawansowane ręczne odzyskiwanie</translation>
        </message>
        <message>
            <source>Auto</source>
            <translation>Auto</translation>
        </message>
        <message>
            <source>Budget</source>
            <translation>Budżet</translation>
        </message>
        <message>
            <source>Budget / monthly spend</source>
            <translation>Budżet / wydatki miesięczne</translation>
        </message>
        <message>
            <source>Connect Claude.ai</source>
            <translation>Połącz Claude.ai</translation>
        </message>
        <message>
            <source>Connect OpenAI</source>
            <translation>Połącz OpenAI</translation>
        </message>
        <message>
            <source>Connect a provider</source>
            <translation>Połącz dostawcę</translation>
        </message>
        <message>
            <source>Connect a provider to see its limits and spend.</source>
            <translation>Połącz dostawcę, aby zobaczyć jego limity i wydatki.</translation>
        </message>
        <message>
            <source>Connect a provider to start tracking limits and spend.</source>
            <translation>Połącz dostawcę, aby zacząć śledzić limity i wydatki.</translation>
        </message>
        <message>
            <source>Connect to see real limits</source>
            <translation>Połącz, aby zobaczyć prawdziwe limity</translation>
        </message>
        <message>
            <source>Connector coming soon — no usage data in this build.</source>
            <translation>Konektor wkrótce — ta wersja nie ma jeszcze danych o użyciu.</translation>
        </message>
        <message>
            <source>Corvane can launch automatically when you sign in to this computer, so it keeps tracking your usage after a restart.</source>
            <translation>Corvane może uruchamiać się automatycznie po zalogowaniu na tym komputerze, aby dalej śledzić użycie po restarcie.</translation>
        </message>
        <message>
            <source>Corvane could not turn this on automatically. You can still enable it in Settings &gt; Start at login.</source>
            <translation>Corvane nie mógł tego włączyć automatycznie. Nadal możesz to włączyć w Ustawienia &gt; Uruchamianie przy logowaniu.</translation>
        </message>
        <message>
            <source>Corvane v%1 · app id %2</source>
            <translation>Corvane v%1 · identyfikator aplikacji %2</translation>
        </message>
        <message>
            <source>Cost monitoring</source>
            <translation>Monitorowanie kosztów</translation>
        </message>
        <message>
            <source>Current costs</source>
            <translation>Bieżące koszty</translation>
        </message>
        <message>
            <source>Customize</source>
            <translation>Dostosuj</translation>
        </message>
        <message>
            <source>Customize Overview</source>
            <translation>Dostosuj przegląd</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Done editing layout</source>
            <translation>Zakończ edycję układu</translation>
        </message>
        <message>
            <source>Edit layout</source>
            <translation>Edytuj układ</translation>
        </message>
        <message>
            <source>Enable</source>
            <translation>Włącz</translation>
        </message>
        <message>
            <source>Estimated</source>
            <translation>Szacunkowe</translation>
        </message>
        <message>
            <source>Examples include Claude Extra Usage and Codex extra credits when the provider bills beyond the included subscription limit.</source>
            <translation>Przykłady to Claude Extra Usage i dodatkowe kredyty Codex, gdy dostawca nalicza opłaty ponad limit zawarty w subskrypcji.</translation>
        </message>
        <message>
            <source>Extra credits</source>
            <translation>Dodatkowe środki</translation>
        </message>
        <message>
            <source>Hero gauge</source>
            <translation>Główny wskaźnik</translation>
        </message>
        <message>
            <source>Keep paid or referral credits separate from spend, and see banked usage resets without treating missing data as zero.</source>
            <translation>Trzymaj środki płatne i z poleceń osobno od wydatków i widź zapasowe resety, nie traktując braku danych jak zera.</translation>
        </message>
        <message>
            <source>Last refresh %1m ago · next in %2m</source>
            <translation>Ostatnie odświeżenie %1 min temu · następne za %2 min</translation>
        </message>
        <message>
            <source>Manage monitoring</source>
            <translation>Zarządzaj monitorowaniem</translation>
        </message>
        <message>
            <source>Month to date</source>
            <translation>Od początku miesiąca</translation>
        </message>
        <message>
            <source>Month-end forecast</source>
            <translation>Prognoza na koniec miesiąca</translation>
        </message>
        <message>
            <source>Monthly spend</source>
            <translation>Wydatki miesięczne</translation>
        </message>
        <message>
            <source>Most at risk</source>
            <translation>Największe ryzyko</translation>
        </message>
        <message>
            <source>Most at risk: %1, %2 percent</source>
            <translation>Największe ryzyko: %1, %2 procent</translation>
        </message>
        <message>
            <source>Never refreshed — press Ctrl+R</source>
            <translation>Jeszcze nie odświeżono — naciśnij Ctrl+R</translation>
        </message>
        <message>
            <source>No API key stored — open Providers, pick this row and choose Sign in or Paste key.</source>
            <translation>Brak zapisanego klucza API — otwórz sekcję Dostawcy, wybierz ten wiersz i kliknij Zaloguj się albo Wklej klucz.</translation>
        </message>
        <message>
            <source>No API keys stored yet. APIs in this list won't show usage until you connect them in Providers.</source>
            <translation>Nie zapisano jeszcze kluczy API. Interfejsy z tej listy nie pokażą użycia, dopóki nie połączysz ich w Dostawcach.</translation>
        </message>
        <message>
            <source>No APIs enabled.</source>
            <translation>Brak włączonych API.</translation>
        </message>
        <message>
            <source>No providers connected</source>
            <translation>Brak połączonych dostawców</translation>
        </message>
        <message>
            <source>No subscriptions enabled — add or enable in the Providers tab.</source>
            <translation>Brak włączonych subskrypcji — dodaj lub włącz je na karcie Dostawcy.</translation>
        </message>
        <message>
            <source>No subscriptions enabled.</source>
            <translation>Brak włączonych subskrypcji.</translation>
        </message>
        <message>
            <source>Not now</source>
            <translation>Nie teraz</translation>
        </message>
        <message>
            <source>Not refreshed: %1</source>
            <translation>Nie odświeżono: %1</translation>
        </message>
        <message>
            <source>Numbers may be stale</source>
            <translation>Dane mogą być nieaktualne</translation>
        </message>
        <message>
            <source>Open read-only details for %1</source>
            <translation>Otwórz szczegóły (tylko do odczytu): %1</translation>
        </message>
        <message>
            <source>Open read-only details for %1 extra usage</source>
            <translation>Otwórz szczegóły (tylko do odczytu): dodatkowe użycie %1</translation>
        </message>
        <message>
            <source>Overview column layout</source>
            <translation>Układ kolumn przeglądu</translation>
        </message>
        <message>
            <source>Overview columns</source>
            <translation>Kolumny przeglądu</translation>
        </message>
        <message>
            <source>Pace unavailable</source>
            <translation>Tempo niedostępne</translation>
        </message>
        <message>
            <source>Paste cookie</source>
            <translation>Wklej ciasteczko</translation>
        </message>
        <message>
            <source>Paste cookie (30s)</source>
            <translation>Wklej ciasteczko (30 s)</translation>
        </message>
        <message>
            <source>Paste key</source>
            <translation>Wklej klucz</translation>
        </message>
        <message>
            <source>Paste token</source>
            <translation>Wklej token</translation>
        </message>
        <message>
            <source>Pay-as-you-go usage via official Costs/Usage APIs. Requires an API key in the system keyring.</source>
            <translation>Użycie płatne za zużycie z oficjalnych interfejsów kosztów i użycia. Wymaga klucza API w systemowym pęku kluczy.</translation>
        </message>
        <message>
            <source>Private by design. Provider APIs only. No prompt storage.</source>
            <translation>Prywatność od podstaw. Tylko interfejsy API dostawców. Bez przechowywania promptów.</translation>
        </message>
        <message>
            <source>Provider examples</source>
            <translation>Przykłady dostawców</translation>
        </message>
        <message>
            <source>Provider has no keyring slot defined.</source>
            <translation>Ten dostawca nie ma określonego miejsca w pęku kluczy.</translation>
        </message>
        <message>
            <source>Provider status</source>
            <translation>Stan dostawców</translation>
        </message>
        <message>
            <source>Real per-subscription limits appear once you connect the official endpoint (Claude.ai or OpenAI).</source>
            <translation>Prawdziwe limity każdej subskrypcji pojawią się po połączeniu oficjalnego źródła (Claude.ai lub OpenAI).</translation>
        </message>
        <message>
            <source>Refresh provider usage</source>
            <translation>Odśwież użycie dostawców</translation>
        </message>
        <message>
            <source>Refreshes provider usage</source>
            <translation>Odświeża użycie dostawców</translation>
        </message>
        <message>
            <source>Resets unknown</source>
            <translation>Resety nieznane</translation>
        </message>
        <message>
            <source>Set price</source>
            <translation>Ustaw cenę</translation>
        </message>
        <message>
            <source>Set prices</source>
            <translation>Ustaw ceny</translation>
        </message>
        <message>
            <source>Shows provider usage, history, and reset details</source>
            <translation>Pokazuje użycie dostawcy, historię i szczegóły resetów</translation>
        </message>
        <message>
            <source>Sign in</source>
            <translation>Zaloguj się</translation>
        </message>
        <message>
            <source>Sign in (browser)</source>
            <translation>Zaloguj (przeglądarka)</translation>
        </message>
        <message>
            <source>Single column</source>
            <translation>Jedna kolumna</translation>
        </message>
        <message>
            <source>Sort by</source>
            <translation>Sortuj według</translation>
        </message>
        <message>
            <source>Spend</source>
            <translation>Wydatki</translation>
        </message>
        <message>
            <source>Stale</source>
            <translation>Nieaktualne</translation>
        </message>
        <message>
            <source>Start Corvane automatically?</source>
            <translation>Uruchamiać Corvane automatycznie?</translation>
        </message>
        <message>
            <source>Subscription usage</source>
            <translation>Użycie subskrypcji</translation>
        </message>
        <message>
            <source>Subscriptions fixed · API + extra: see groups below</source>
            <translation>Subskrypcje stałe · API + dodatkowe: zobacz grupy niżej</translation>
        </message>
        <message>
            <source>Sync</source>
            <translation>Synchronizacja</translation>
        </message>
        <message>
            <source>Three columns</source>
            <translation>Trzy kolumny</translation>
        </message>
        <message>
            <source>Track your AI limits across subscriptions, extra credits, and API spend.</source>
            <translation>Śledź limity AI w subskrypcjach, dodatkowych środkach i wydatkach API.</translation>
        </message>
        <message>
            <source>Two columns</source>
            <translation>Dwie kolumny</translation>
        </message>
        <message>
            <source>Unknown</source>
            <translation>Nieznane</translation>
        </message>
        <message>
            <source>You're on track — next reset in %1</source>
            <translation>Wszystko w normie — następny reset za %1</translation>
        </message>
        <message>
            <source>You're on track — nothing resets in the next 3h</source>
            <translation>Wszystko w normie — w ciągu 3 h nic się nie resetuje</translation>
        </message>
        <message>
            <source>cost monitoring · subscriptions %1 · API %2</source>
            <translation>monitorowanie kosztów · subskrypcje %1 · API %2</translation>
        </message>
        <message>
            <source>estimate</source>
            <translation>szacunek</translation>
        </message>
        <message>
            <source>estimated · set price</source>
            <translation>szacunkowo · ustaw cenę</translation>
        </message>
        <message>
            <source>extra</source>
            <translation>dodatkowe</translation>
        </message>
        <message>
            <source>fetched %1</source>
            <translation>pobrano %1</translation>
        </message>
        <message>
            <source>not enabled</source>
            <translation>nie włączono</translation>
        </message>
        <message>
            <source>subscription</source>
            <translation>subskrypcja</translation>
        </message>
        <message>
            <source>this month</source>
            <translation>w tym miesiącu</translation>
        </message>
        <message>
            <source>waiting for first refresh</source>
            <translation>czekam na pierwsze odświeżenie</translation>
        </message>
        <message>
            <source>~%1 by month end</source>
            <translation>~%1 na koniec miesiąca</translation>
        </message>
        <message>
            <source>≈ estimate</source>
            <translation>≈ szacunek</translation>
        </message>
    </context>
    <context>
        <name>PasteChatGptTokenSheet</name>
        <message>
            <source>%1 chars</source>
            <translation>%1 znaków</translation>
        </message>
        <message numerus="yes">
            <source>%n chars</source>
            <translation>
                <numerusform>%n znak</numerusform>
                <numerusform>%n znaki</numerusform>
                <numerusform>%n znaków</numerusform>
            </translation>
        </message>
        <message>
            <source>1 char</source>
            <translation>1 znak</translation>
        </message>
        <message>
            <source>Account ID must be a UUID (8-4-4-4-12 hex) or left empty.</source>
            <translation>Identyfikator konta musi być identyfikatorem UUID (8-4-4-4-12 znaków szesnastkowych) albo pozostać pusty.</translation>
        </message>
        <message>
            <source>Advanced manual recovery</source>
            <translation>Zaawansowane ręczne odzyskiwanie</translation>
        </message>
        <message>
            <source>As soon as your clipboard contains the token, I'll fill the field. You can also paste manually (Ctrl+V).</source>
            <translation>Gdy tylko schowek będzie zawierał token, wypełnię pole. Możesz też wkleić go ręcznie (Ctrl+V).</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Wyczyść</translation>
        </message>
        <message>
            <source>Copy command</source>
            <translation>Kopiuj polecenie</translation>
        </message>
        <message>
            <source>Copy the token from auth.json</source>
            <translation>Skopiuj token z auth.json</translation>
        </message>
        <message>
            <source>Current schema:</source>
            <translation>Obecny schemat:</translation>
        </message>
        <message>
            <source>Failed to save to the keyring: %1</source>
            <translation>Nie udało się zapisać w pęku kluczy: %1</translation>
        </message>
        <message>
            <source>First paste the OpenAI sign-in token</source>
            <translation>Najpierw wklej token logowania OpenAI</translation>
        </message>
        <message>
            <source>I'll paste for you (clipboard watcher)</source>
            <translation>Wkleję za Ciebie (obserwator schowka)</translation>
        </message>
        <message>
            <source>If `~/.codex/auth.json` does not exist, run `codex login`, complete OpenAI sign-in in the browser, then return here.</source>
            <translation>Jeśli `~/.codex/auth.json` nie istnieje, uruchom `codex login`, dokończ logowanie do OpenAI w przeglądarce i wróć tutaj.</translation>
        </message>
        <message>
            <source>If both are missing, use browser sign-in again before trying manual recovery.</source>
            <translation>Jeśli brakuje obu, przed ręcznym odzyskiwaniem zaloguj się ponownie w przeglądarce.</translation>
        </message>
        <message>
            <source>If support asked you to use manual recovery, run the command for your Codex version. Corvane will detect the copied token automatically.</source>
            <translation>Jeśli pomoc techniczna poprosiła o ręczne odzyskiwanie, uruchom polecenie dla swojej wersji Codex. Corvane sam wykryje skopiowany token.</translation>
        </message>
        <message>
            <source>Keyring write failed: %1</source>
            <translation>Zapis w pęku kluczy nie powiódł się: %1</translation>
        </message>
        <message>
            <source>Most users should use Sign in via browser instead.</source>
            <translation>Większość użytkowników powinna zamiast tego użyć logowania w przeglądarce.</translation>
        </message>
        <message>
            <source>Most users should use Sign in via browser instead. This fallback is for recovery when the browser callback cannot finish.</source>
            <translation>Większość użytkowników powinna zamiast tego użyć logowania w przeglądarce. Ta droga awaryjna służy do odzyskiwania, gdy powrót z przeglądarki nie może się zakończyć.</translation>
        </message>
        <message>
            <source>New Codex stores the current token in `~/.codex/auth.json` at `.access`.</source>
            <translation>Nowy Codex przechowuje bieżący token w `~/.codex/auth.json` pod `.access`.</translation>
        </message>
        <message>
            <source>New Codex uses `.access`; older Codex used `.tokens.access_token`.</source>
            <translation>Nowy Codex używa `.access`; starszy Codex używał `.tokens.access_token`.</translation>
        </message>
        <message>
            <source>New Codex without jq:</source>
            <translation>Nowy Codex bez jq:</translation>
        </message>
        <message>
            <source>New Codex:</source>
            <translation>Nowy Codex:</translation>
        </message>
        <message>
            <source>New Codex: `.access`</source>
            <translation>Nowy Codex: `.access`</translation>
        </message>
        <message>
            <source>Older Codex builds stored the token at `.tokens.access_token`; use that only if `.access` is missing.</source>
            <translation>Starsze wersje Codex przechowywały token pod `.tokens.access_token`; użyj tego tylko wtedy, gdy brakuje `.access`.</translation>
        </message>
        <message>
            <source>Older Codex:</source>
            <translation>Starszy Codex:</translation>
        </message>
        <message>
            <source>Older Codex: `.tokens.access_token`</source>
            <translation>Starszy Codex: `.tokens.access_token`</translation>
        </message>
        <message>
            <source>OpenAI Account ID (optional)</source>
            <translation>Identyfikator konta OpenAI (opcjonalnie)</translation>
        </message>
        <message>
            <source>OpenAI sign-in token</source>
            <translation>Token logowania OpenAI</translation>
        </message>
        <message>
            <source>Paste the token below.</source>
            <translation>Wklej token poniżej.</translation>
        </message>
        <message>
            <source>Ready — click Save</source>
            <translation>Gotowe — kliknij Zapisz</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Saved to the keyring. Refreshing usage — this window will close shortly.</source>
            <translation>Zapisano w pęku kluczy. Odświeżam użycie — to okno za chwilę się zamknie.</translation>
        </message>
        <message>
            <source>Saving…</source>
            <translation>Zapisywanie…</translation>
        </message>
        <message>
            <source>Technical details</source>
            <translation>Szczegóły techniczne</translation>
        </message>
        <message>
            <source>Technical details: the token's fields</source>
            <translation>Szczegóły techniczne: pola tokenu</translation>
        </message>
        <message>
            <source>Terminal commands</source>
            <translation>Polecenia terminala</translation>
        </message>
        <message>
            <source>Terminal instructions</source>
            <translation>Instrukcje dla terminala</translation>
        </message>
        <message>
            <source>The account ID must be a UUID (8-4-4-4-12 hex), or leave it empty</source>
            <translation>Identyfikator konta musi być identyfikatorem UUID (8-4-4-4-12, szesnastkowo) albo pozostać pusty</translation>
        </message>
        <message>
            <source>The token is short-lived. If usage stops refreshing, sign in via browser again or repeat this recovery.</source>
            <translation>Token jest krótkotrwały. Jeśli użycie przestanie się odświeżać, zaloguj się ponownie w przeglądarce albo powtórz to odzyskiwanie.</translation>
        </message>
        <message>
            <source>Token detected in clipboard — pasted for you. Verify and click Save.</source>
            <translation>Wykryto token w schowku — wklejono go za Ciebie. Sprawdź i kliknij Zapisz.</translation>
        </message>
        <message>
            <source>Token doesn't look valid (expected at least 80 characters, no spaces).</source>
            <translation>Token nie wygląda na prawidłowy (oczekiwano co najmniej 80 znaków, bez spacji).</translation>
        </message>
        <message>
            <source>Token entered. Verify and click Save.</source>
            <translation>Wpisano token. Sprawdź i kliknij Zapisz.</translation>
        </message>
        <message>
            <source>Use the older command only if the `.access` command returns nothing.</source>
            <translation>Użyj starszego polecenia tylko wtedy, gdy polecenie z `.access` nic nie zwraca.</translation>
        </message>
        <message>
            <source>Usually left empty</source>
            <translation>Zwykle zostaje puste</translation>
        </message>
        <message>
            <source>Usually optional. Multi-account users can paste accountId from ~/.codex/auth.json if support asks for it.</source>
            <translation>Zwykle opcjonalny. Osoby z kilkoma kontami mogą wkleić accountId z ~/.codex/auth.json, jeśli poprosi o to pomoc techniczna.</translation>
        </message>
        <message>
            <source>Waiting for you to copy the OpenAI sign-in token. Use this only if browser sign-in cannot finish.</source>
            <translation>Czekam, aż skopiujesz token logowania OpenAI. Użyj tego tylko wtedy, gdy logowanie w przeglądarce nie może się zakończyć.</translation>
        </message>
        <message>
            <source>a1b2c3d4-… (from auth.json → accountId)</source>
            <translation>a1b2c3d4-… (z auth.json → accountId)</translation>
        </message>
        <message>
            <source>eyJhbGciOi…</source>
            <translation>eyJhbGciOi…</translation>
        </message>
        <message>
            <source>optional</source>
            <translation>opcjonalnie</translation>
        </message>
    </context>
    <context>
        <name>PasteClaudeAiCookieSheet</name>
        <message>
            <source>%1 chars</source>
            <translation>%1 znaków</translation>
        </message>
        <message numerus="yes">
            <source>%n chars</source>
            <translation>
                <numerusform>%n znak</numerusform>
                <numerusform>%n znaki</numerusform>
                <numerusform>%n znaków</numerusform>
            </translation>
        </message>
        <message>
            <source>1 char</source>
            <translation>1 znak</translation>
        </message>
        <message>
            <source>1. Open %1 in your browser, sign in.</source>
            <translation>1. Otwórz %1 w przeglądarce i zaloguj się.</translation>
        </message>
        <message>
            <source>2. Right-click &gt; Inspect &gt; Application &gt; Cookies &gt; %1</source>
            <translation>2. Prawy przycisk &gt; Zbadaj &gt; Application &gt; Cookies &gt; %1</translation>
        </message>
        <message>
            <source>3. Copy the value of the cookie named "sessionKey" (starts with "%1...").</source>
            <translation>3. Skopiuj wartość ciasteczka o nazwie „sessionKey” (zaczyna się od „%1...”).</translation>
        </message>
        <message>
            <source>4. Paste below.</source>
            <translation>4. Wklej poniżej.</translation>
        </message>
        <message>
            <source>As soon as your clipboard contains the session cookie, I'll fill the field. You can also paste manually (Ctrl+V).</source>
            <translation>Gdy tylko schowek będzie zawierał cookie sesji, wypełnię pole. Możesz też wkleić ręcznie (Ctrl+V).</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Choose your organization, then click Save</source>
            <translation>Wybierz organizację i kliknij Zapisz</translation>
        </message>
        <message>
            <source>Claude.ai could not be reached to find your organization. Check the connection and try again.</source>
            <translation>Nie udało się połączyć z Claude.ai, aby znaleźć Twoją organizację. Sprawdź połączenie i spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Claude.ai did not accept this cookie, so your organization could not be found. Copy sessionKey again.</source>
            <translation>Claude.ai nie przyjął tego cookie, więc nie udało się znaleźć Twojej organizacji. Skopiuj sessionKey jeszcze raz.</translation>
        </message>
        <message>
            <source>Claude.ai did not name an organization for this cookie.</source>
            <translation>Claude.ai nie podał żadnej organizacji dla tego cookie.</translation>
        </message>
        <message>
            <source>Claude.ai refused the automated request, so your organization could not be found. Try again later.</source>
            <translation>Claude.ai odrzucił automatyczne zapytanie, więc nie udało się znaleźć Twojej organizacji. Spróbuj ponownie później.</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>Wyczyść</translation>
        </message>
        <message>
            <source>Connect Claude.ai — walkthrough</source>
            <translation>Połącz Claude.ai — przewodnik</translation>
        </message>
        <message>
            <source>Cookie detected in clipboard — pasted for you. Click Save.</source>
            <translation>Wykryto cookie w schowku — wklejone. Kliknij Zapisz.</translation>
        </message>
        <message>
            <source>Cookie value doesn't look like sessionKey (expected: %1…, ≥40 chars).</source>
            <translation>Wartość ciasteczka nie wygląda na sessionKey (oczekiwano: %1…, ≥40 znaków).</translation>
        </message>
        <message>
            <source>Copying is enough — I'll detect step 3 automatically.</source>
            <translation>Wystarczy skopiować — krok 3 wykryję automatycznie.</translation>
        </message>
        <message>
            <source>Corvane never sends this cookie to our servers. It stays in your system keyring and is only sent to Anthropic's official usage endpoint.</source>
            <translation>Corvane nigdy nie wysyła tego cookie na nasze serwery. Zostaje w systemowym pęku kluczy i trafia wyłącznie do oficjalnego punktu użycia Anthropic.</translation>
        </message>
        <message>
            <source>Failed to save to the keyring: %1</source>
            <translation>Nie udało się zapisać w pęku kluczy: %1</translation>
        </message>
        <message>
            <source>Find sessionKey in DevTools</source>
            <translation>Znajdź sessionKey w DevTools</translation>
        </message>
        <message>
            <source>Find the row named **sessionKey** (long token starting with `%1…`).</source>
            <translation>Znajdź wiersz o nazwie **sessionKey** (długi token zaczynający się od `%1…`).</translation>
        </message>
        <message>
            <source>Finding your organization…</source>
            <translation>Szukam Twojej organizacji…</translation>
        </message>
        <message>
            <source>First copy sessionKey from your browser</source>
            <translation>Najpierw skopiuj sessionKey z przeglądarki</translation>
        </message>
        <message>
            <source>I'll paste for you (clipboard watcher)</source>
            <translation>Wkleję za Ciebie (obserwator schowka)</translation>
        </message>
        <message>
            <source>I'll walk you through step by step. Once you copy the cookie, I'll paste it automatically.</source>
            <translation>Przeprowadzę Cię krok po kroku. Gdy skopiujesz cookie, wkleję je automatycznie.</translation>
        </message>
        <message>
            <source>In DevTools: **Application** tab (at the top).</source>
            <translation>W DevTools: karta **Application** (u góry).</translation>
        </message>
        <message>
            <source>Keyring write failed: %1</source>
            <translation>Zapis w pęku kluczy nie powiódł się: %1</translation>
        </message>
        <message>
            <source>Left sidebar &gt; **Storage** &gt; **Cookies** &gt; **%1**.</source>
            <translation>Lewy panel &gt; **Storage** &gt; **Cookies** &gt; **%1**.</translation>
        </message>
        <message>
            <source>Open **%1** in your default browser, then open DevTools with Ctrl+Shift+I.</source>
            <translation>Otwórz **%1** w domyślnej przeglądarce, a potem otwórz DevTools skrótem Ctrl+Shift+I.</translation>
        </message>
        <message>
            <source>Open Claude.ai</source>
            <translation>Otwórz Claude.ai</translation>
        </message>
        <message>
            <source>Open Claude.ai in your browser</source>
            <translation>Otwórz Claude.ai w przeglądarce</translation>
        </message>
        <message>
            <source>Organization ID (rarely needs editing)</source>
            <translation>Identyfikator organizacji (rzadko wymaga zmiany)</translation>
        </message>
        <message>
            <source>Organization ID must be a UUID (8-4-4-4-12 hex).</source>
            <translation>Identyfikator organizacji musi być UUID (8-4-4-4-12 znaków szesnastkowych).</translation>
        </message>
        <message>
            <source>Ready — click Save</source>
            <translation>Gotowe — kliknij Zapisz</translation>
        </message>
        <message>
            <source>Ready — click Save; Corvane finds your organization</source>
            <translation>Gotowe — kliknij Zapisz; Corvane sam znajdzie Twoją organizację</translation>
        </message>
        <message>
            <source>Right-click **Value** → **Copy value**. (Or select the cell and press Ctrl+C.)</source>
            <translation>Prawy przycisk na **Value** → **Copy value**. (Albo zaznacz komórkę i naciśnij Ctrl+C.)</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Saved to the system keyring. Refreshing usage — this window will close shortly.</source>
            <translation>Zapisano w systemowym pęku kluczy. Odświeżam zużycie — okno wkrótce się zamknie.</translation>
        </message>
        <message>
            <source>Saving…</source>
            <translation>Zapisywanie…</translation>
        </message>
        <message>
            <source>Session cookie</source>
            <translation>Cookie sesji</translation>
        </message>
        <message>
            <source>Session cookie entered. Click Save.</source>
            <translation>Wpisano cookie sesji. Kliknij Zapisz.</translation>
        </message>
        <message>
            <source>The organization ID must be a UUID (8-4-4-4-12 hex), or leave it empty</source>
            <translation>Identyfikator organizacji musi być identyfikatorem UUID (8-4-4-4-12, szesnastkowo) albo pozostać pusty</translation>
        </message>
        <message>
            <source>Then use DevTools → Application → Cookies → %1 and copy the session cookie value.</source>
            <translation>Następnie w DevTools wybierz Application → Cookies → %1 i skopiuj wartość ciasteczka sesji.</translation>
        </message>
        <message>
            <source>Using your organization “%1”.</source>
            <translation>Używana jest Twoja organizacja „%1”.</translation>
        </message>
        <message>
            <source>Using “%1” (%2).</source>
            <translation>Używana jest „%1” (%2).</translation>
        </message>
        <message>
            <source>Usually auto-detected</source>
            <translation>Zwykle wykrywany automatycznie</translation>
        </message>
        <message>
            <source>Usually auto-detected; only paste this if support asked you to.</source>
            <translation>Zwykle wykrywany automatycznie; wklej go tylko, jeśli poprosi o to pomoc techniczna.</translation>
        </message>
        <message>
            <source>Waiting for you to copy sessionKey from your browser. I'll detect it automatically.</source>
            <translation>Czekam, aż skopiujesz sessionKey z przeglądarki. Wykryję je automatycznie.</translation>
        </message>
        <message>
            <source>Where to get this cookie</source>
            <translation>Skąd wziąć to cookie</translation>
        </message>
        <message>
            <source>Where to get this cookie (30 seconds):</source>
            <translation>Skąd wziąć to cookie (30 sekund):</translation>
        </message>
        <message>
            <source>You can paste the ID yourself: the value of the lastActiveOrg cookie in the same DevTools list.</source>
            <translation>Identyfikator możesz też wkleić sam: to wartość cookie lastActiveOrg z tej samej listy w DevTools.</translation>
        </message>
        <message>
            <source>Your account has %1 organizations with a subscription; the highest plan is selected. Choose the one whose limits Corvane shows, then click Save.</source>
            <translation>Liczba organizacji z subskrypcją na Twoim koncie: %1; zaznaczona jest ta z najwyższym planem. Wybierz tę, której limity ma pokazywać Corvane, i kliknij Zapisz.</translation>
        </message>
        <message>
            <source>Your account has %1 organizations with a subscription; the one you chose before is selected. Choose the one whose limits Corvane shows, then click Save.</source>
            <translation>Liczba organizacji z subskrypcją na Twoim koncie: %1; zaznaczona jest ta wybrana poprzednio. Wybierz tę, której limity ma pokazywać Corvane, i kliknij Zapisz.</translation>
        </message>
        <message>
            <source>Your account has %2 organizations and none has a subscription; using “%1”. Paste another ID here if your usage is elsewhere.</source>
            <translation>Liczba organizacji na Twoim koncie: %2, żadna nie ma subskrypcji; używana jest „%1”. Jeśli Twoje użycie jest gdzie indziej, wklej tu inny identyfikator.</translation>
        </message>
        <message>
            <source>Your account has %2 organizations; using “%1”, the only one with a subscription.</source>
            <translation>Liczba organizacji na Twoim koncie: %2; używana jest „%1”, jedyna z subskrypcją.</translation>
        </message>
    </context>
    <context>
        <name>PasteKeySheet</name>
        <message>
            <source>1. Sign in via browser — opens the provider's console and auto-detects when you copy a key.</source>
            <translation>1. Zaloguj się w przeglądarce — otwiera konsolę dostawcy i sam wykrywa skopiowany klucz.</translation>
        </message>
        <message>
            <source>2. Paste API key — already have one? Paste it below.</source>
            <translation>2. Wklej klucz API — masz już klucz? Wklej go poniżej.</translation>
        </message>
        <message>
            <source>Anthropic spend is read from /v1/organizations/cost_report. Regular %1 keys return HTTP 403; use an Admin key from %2 → Settings → Admin keys.</source>
            <translation>Wydatki Anthropic są odczytywane z /v1/organizations/cost_report. Zwykłe klucze %1 zwracają HTTP 403; użyj klucza Admin z %2 → Settings → Admin keys.</translation>
        </message>
        <message>
            <source>BETA — connector coming soon. This build cannot validate or store this provider.</source>
            <translation>BETA — łącznik wkrótce. Ta wersja nie potrafi sprawdzić ani zapisać tego dostawcy.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Choose how to connect:</source>
            <translation>Wybierz sposób połączenia:</translation>
        </message>
        <message>
            <source>Connect %1</source>
            <translation>Połącz: %1</translation>
        </message>
        <message>
            <source>Corvane needs a billing/admin key so it can read spend. The key never leaves this computer and is saved in the system keyring.</source>
            <translation>Corvane potrzebuje klucza rozliczeniowego/administratora, aby odczytać wydatki. Klucz nigdy nie opuszcza tego komputera i jest zapisany w systemowym pęku kluczy.</translation>
        </message>
        <message>
            <source>Corvane needs an Anthropic billing/admin key so it can read spend.</source>
            <translation>Corvane potrzebuje klucza rozliczeniowego/administratora Anthropic, aby odczytać wydatki.</translation>
        </message>
        <message>
            <source>Corvane needs an OpenAI Admin key to read spend. An organization owner creates it at platform.openai.com → Settings → Organization → Admin keys.</source>
            <translation>Corvane potrzebuje klucza administratora OpenAI (Admin key), aby odczytać wydatki. Tworzy go właściciel organizacji na platform.openai.com → Settings → Organization → Admin keys.</translation>
        </message>
        <message>
            <source>Could not delete: %1</source>
            <translation>Nie udało się usunąć: %1</translation>
        </message>
        <message>
            <source>Could not save to the keyring: %1</source>
            <translation>Nie udało się zapisać w pęku kluczy: %1</translation>
        </message>
        <message>
            <source>Key not read from the keyring</source>
            <translation>Klucza nie odczytano z pęku kluczy</translation>
        </message>
        <message>
            <source>Key stored in keyring</source>
            <translation>Klucz zapisany w pęku kluczy</translation>
        </message>
        <message>
            <source>Never logged, never sent off-device, never transmitted to any third party other than %1</source>
            <translation>Nigdy nie trafia do logów, nie opuszcza urządzenia i nie jest przekazywany nikomu poza %1</translation>
        </message>
        <message>
            <source>No key stored</source>
            <translation>Brak zapisanego klucza</translation>
        </message>
        <message>
            <source>Open provider's key portal ↗</source>
            <translation>Otwórz stronę kluczy dostawcy ↗</translation>
        </message>
        <message>
            <source>OpenAI spend is read from /v1/organization/costs. Ordinary sk- and sk-proj- keys return HTTP 403; use an Admin key (it starts with sk-admin-).</source>
            <translation>Wydatki OpenAI są odczytywane z /v1/organization/costs. Zwykłe klucze sk- i sk-proj- zwracają HTTP 403; użyj klucza administratora (zaczyna się od sk-admin-).</translation>
        </message>
        <message>
            <source>Paste API key</source>
            <translation>Wklej klucz API</translation>
        </message>
        <message>
            <source>Provider has no vault key id.</source>
            <translation>Dostawca nie ma identyfikatora klucza.</translation>
        </message>
        <message>
            <source>Remove from keyring</source>
            <translation>Usuń z pęku kluczy</translation>
        </message>
        <message>
            <source>Save &amp; Fetch</source>
            <translation>Zapisz i pobierz</translation>
        </message>
        <message>
            <source>Saved to the system keyring. Press Refresh to fetch.</source>
            <translation>Zapisano w systemowym pęku kluczy. Naciśnij Odśwież, aby pobrać dane.</translation>
        </message>
        <message>
            <source>Service id: dev.fennory.corvane — visible in your desktop's keyring manager</source>
            <translation>Identyfikator usługi: dev.fennory.corvane — widoczny w menedżerze kluczy pulpitu</translation>
        </message>
        <message>
            <source>System keyring (Secret Service) — readable after login on this device only</source>
            <translation>Systemowy pęk kluczy (Secret Service) — dostępny po zalogowaniu, tylko na tym urządzeniu</translation>
        </message>
        <message>
            <source>Technical details</source>
            <translation>Szczegóły techniczne</translation>
        </message>
        <message>
            <source>This provider's vault key id names one of Corvane's own keyring items; change it in Edit.</source>
            <translation>Identyfikator klucza tego dostawcy wskazuje jeden z własnych wpisów Corvane w pęku kluczy; zmień go w edycji.</translation>
        </message>
        <message>
            <source>Why this is needed</source>
            <translation>Dlaczego to jest potrzebne</translation>
        </message>
    </context>
    <context>
        <name>PlaceholderScreen</name>
        <message>
            <source>Nothing to show here yet.</source>
            <translation>Na razie nic tu nie ma.</translation>
        </message>
    </context>
    <context>
        <name>PrivacySettingsPage</name>
        <message>
            <source>Advanced reset. Corvane quits after deleting; open it again to start fresh.</source>
            <translation>Zaawansowany reset. Po usunięciu Corvane zamyka się; uruchom go ponownie, aby zacząć od nowa.</translation>
        </message>
        <message>
            <source>Affects budget bars and budget-limit values in Overview, widgets, and mirrored paired-device snapshots.</source>
            <translation>Dotyczy pasków budżetu i limitów budżetu w Przeglądzie, w widżetach i w migawkach sparowanych urządzeń.</translation>
        </message>
        <message>
            <source>Affects costs in the tray, Overview, widgets, and mirrored paired-device snapshots.</source>
            <translation>Dotyczy kosztów w zasobniku, w Przeglądzie, w widżetach i w migawkach sparowanych urządzeń.</translation>
        </message>
        <message>
            <source>Applies on this computer. Paired devices mirror these visibility choices where noted.</source>
            <translation>Dotyczy tego komputera. Sparowane urządzenia powtarzają te ustawienia widoczności tam, gdzie to zaznaczono.</translation>
        </message>
        <message>
            <source>Behavioral analytics are off</source>
            <translation>Analityka zachowań jest wyłączona</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Corvane does not send prompts, usage figures, credentials, or interaction analytics.</source>
            <translation>Corvane nie wysyła promptów, danych o zużyciu, danych logowania ani analityki interakcji.</translation>
        </message>
        <message>
            <source>Crash reports are sent only when this build is configured with a crash-report address, and then only scrubbed crash and performance diagnostics.</source>
            <translation>Raporty awarii są wysyłane tylko wtedy, gdy ta kompilacja ma ustawiony adres raportów awarii, i obejmują wyłącznie oczyszczoną diagnostykę awarii i wydajności.</translation>
        </message>
        <message>
            <source>Delete all Corvane data</source>
            <translation>Usuń wszystkie dane Corvane</translation>
        </message>
        <message>
            <source>Delete all local Corvane data?</source>
            <translation>Usunąć wszystkie lokalne dane Corvane?</translation>
        </message>
        <message>
            <source>Diagnostics log</source>
            <translation>Dziennik diagnostyczny</translation>
        </message>
        <message>
            <source>Hide budget</source>
            <translation>Ukryj budżet</translation>
        </message>
        <message>
            <source>Hide costs</source>
            <translation>Ukryj koszty</translation>
        </message>
        <message>
            <source>Hide in main window (Overview)</source>
            <translation>Ukryj w oknie głównym (Przegląd)</translation>
        </message>
        <message>
            <source>Hide in the tray</source>
            <translation>Ukryj w zasobniku</translation>
        </message>
        <message>
            <source>Hide in widget snapshots</source>
            <translation>Ukryj w migawkach widżetów</translation>
        </message>
        <message>
            <source>Local to this computer</source>
            <translation>Tylko na tym komputerze</translation>
        </message>
        <message>
            <source>Main window and mirrored snapshots</source>
            <translation>Okno główne i przekazywane migawki</translation>
        </message>
        <message>
            <source>Masks exact costs in Overview on this computer while keeping usage percentages visible.</source>
            <translation>Maskuje dokładne koszty w Przeglądzie na tym komputerze, zostawiając widoczne procenty zużycia.</translation>
        </message>
        <message>
            <source>Masks exact costs in the tray on this computer; shows budget percent only when Budget monitoring is on.</source>
            <translation>Maskuje dokładne koszty w zasobniku tego komputera; procent budżetu pokazuje tylko przy włączonym monitorowaniu budżetu.</translation>
        </message>
        <message>
            <source>On this computer</source>
            <translation>Na tym komputerze</translation>
        </message>
        <message>
            <source>On-device app logs for troubleshooting</source>
            <translation>Dzienniki aplikacji na urządzeniu do rozwiązywania problemów</translation>
        </message>
        <message>
            <source>Privacy &amp; visibility</source>
            <translation>Prywatność i widoczność</translation>
        </message>
        <message>
            <source>Remove local caches, snapshots, logs, preferences, and Corvane keyring entries.</source>
            <translation>Usuń lokalne pamięci podręczne, migawki, dzienniki, preferencje i wpisy Corvane w pęku kluczy.</translation>
        </message>
        <message>
            <source>Removes money and budget values from snapshots before widgets or paired phones can read them.</source>
            <translation>Usuwa kwoty i wartości budżetu z migawek, zanim odczytają je widżety lub sparowane telefony.</translation>
        </message>
        <message>
            <source>Restart required to enable. Opt-out takes effect immediately. Files are written to %1/. Crash reports sent to a configured crash-report address are handled separately.</source>
            <translation>Włączenie wymaga ponownego uruchomienia. Wyłączenie działa od razu. Pliki trafiają do %1/. Raporty awarii wysyłane na ustawiony adres raportów są obsługiwane osobno.</translation>
        </message>
        <message>
            <source>These controls affect this computer. Snapshot privacy below is also applied before data is mirrored to paired phones.</source>
            <translation>Te ustawienia dotyczą tego komputera. Poniższa prywatność migawek jest stosowana także przed przekazaniem danych do sparowanych telefonów.</translation>
        </message>
        <message>
            <source>These maintenance options affect only this computer.</source>
            <translation>Te opcje konserwacji dotyczą tylko tego komputera.</translation>
        </message>
        <message>
            <source>These options affect the tray on this computer.</source>
            <translation>Te opcje dotyczą zasobnika na tym komputerze.</translation>
        </message>
        <message>
            <source>These options affect this computer's Overview and the snapshots used by widgets and paired phones.</source>
            <translation>Te opcje dotyczą Przeglądu na tym komputerze oraz migawek używanych przez widżety i sparowane telefony.</translation>
        </message>
        <message>
            <source>This removes local snapshots, histories, caches, logs, preferences, and Corvane keyring entries. Corvane quits afterwards.</source>
            <translation>Zostaną usunięte lokalne migawki, historie, pamięci podręczne, dzienniki, preferencje i wpisy Corvane w pęku kluczy. Potem Corvane się zamknie.</translation>
        </message>
        <message>
            <source>Tray on this computer only</source>
            <translation>Tylko zasobnik tego komputera</translation>
        </message>
        <message>
            <source>Write local crash files on this computer</source>
            <translation>Zapisuj lokalne pliki awarii na tym komputerze</translation>
        </message>
    </context>
    <context>
        <name>ProviderDetail</name>
        <message>
            <source>%1 of %2 read</source>
            <translation>Odczytano %1 z %2</translation>
        </message>
        <message>
            <source>Collecting daily history on this device.</source>
            <translation>Zbieranie historii dziennej na tym urządzeniu.</translation>
        </message>
        <message>
            <source>Collecting hourly history on this device.</source>
            <translation>Zbieranie historii godzinowej na tym urządzeniu.</translation>
        </message>
        <message>
            <source>Collecting monthly history on this device.</source>
            <translation>Zbieranie historii miesięcznej na tym urządzeniu.</translation>
        </message>
        <message>
            <source>Connector coming soon</source>
            <translation>Łącznik wkrótce</translation>
        </message>
        <message>
            <source>Disabled</source>
            <translation>Wyłączony</translation>
        </message>
        <message>
            <source>Fresh</source>
            <translation>Aktualne</translation>
        </message>
        <message>
            <source>History is recorded on this device — first chart after 2 days of use.</source>
            <translation>Historia jest zapisywana na tym urządzeniu — pierwszy wykres po 2 dniach używania.</translation>
        </message>
        <message>
            <source>History is recorded on this device — first monthly chart after 2 calendar months of use.</source>
            <translation>Historia jest zapisywana na tym urządzeniu — pierwszy wykres miesięczny po 2 miesiącach kalendarzowych używania.</translation>
        </message>
        <message>
            <source>History is recorded on this device — the chart appears after 2 successful refreshes. Up to 7 days are retained.</source>
            <translation>Historia jest zapisywana na tym urządzeniu — wykres pojawi się po 2 udanych odświeżeniach. Przechowywane jest do 7 dni.</translation>
        </message>
        <message>
            <source>Never read</source>
            <translation>Nigdy nie odczytano</translation>
        </message>
        <message>
            <source>None</source>
            <translation>Brak</translation>
        </message>
        <message>
            <source>Not connected</source>
            <translation>Nie połączono</translation>
        </message>
        <message>
            <source>Not reported</source>
            <translation>Nie zgłoszono</translation>
        </message>
        <message>
            <source>Older than the refresh interval</source>
            <translation>Starsze niż odstęp odświeżania</translation>
        </message>
        <message>
            <source>Provider did not answer</source>
            <translation>Dostawca nie odpowiedział</translation>
        </message>
        <message>
            <source>Refreshed on this computer</source>
            <translation>Odświeżono na tym komputerze</translation>
        </message>
        <message>
            <source>Sign-in expired</source>
            <translation>Logowanie wygasło</translation>
        </message>
        <message>
            <source>Spend (MTD) latest: %1</source>
            <translation>Wydatki (od początku miesiąca), ostatnio: %1</translation>
        </message>
        <message>
            <source>Spend (monthly total) latest: %1</source>
            <translation>Wydatki (suma miesiąca), ostatnio: %1</translation>
        </message>
        <message>
            <source>Subscription</source>
            <translation>Subskrypcja</translation>
        </message>
        <message>
            <source>Updated %1</source>
            <translation>Zaktualizowano %1</translation>
        </message>
        <message>
            <source>Updated —</source>
            <translation>Zaktualizowano —</translation>
        </message>
        <message>
            <source>Waiting for the first refresh</source>
            <translation>Czeka na pierwsze odświeżenie</translation>
        </message>
        <message>
            <source>daily peak usage</source>
            <translation>dzienne szczyty użycia</translation>
        </message>
        <message>
            <source>intraday usage by window</source>
            <translation>użycie w ciągu dnia według okien</translation>
        </message>
        <message>
            <source>monthly peak usage</source>
            <translation>miesięczne szczyty użycia</translation>
        </message>
    </context>
    <context>
        <name>ProviderFailure</name>
        <message>
            <source>%1 and %2 more need attention — see Providers</source>
            <translation>%1 i jeszcze %2 wymagają uwagi — zobacz ekran „Dostawcy”</translation>
        </message>
        <message>
            <source>%1 needs attention — %2</source>
            <translation>%1 wymaga uwagi — %2</translation>
        </message>
        <message>
            <source>%1 refused the automated request; Corvane will try again later.</source>
            <translation>Serwis %1 odrzucił automatyczne zapytanie; Corvane spróbuje ponownie później.</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>Could not reach the provider — check your connection, then refresh.</source>
            <translation>Nie udało się połączyć z dostawcą — sprawdź połączenie i odśwież.</translation>
        </message>
        <message>
            <source>Needs attention — reconnect or check provider settings.</source>
            <translation>Wymaga uwagi — połącz ponownie lub sprawdź ustawienia dostawcy.</translation>
        </message>
        <message>
            <source>No key or sign-in stored — reconnect.</source>
            <translation>Brak zapisanego klucza lub logowania — połącz ponownie.</translation>
        </message>
        <message>
            <source>No keyring service is running on this desktop, so Corvane cannot read or keep your keys — install or start GNOME Keyring or KDE Wallet, then click Retry.</source>
            <translation>Na tym pulpicie nie działa żadna usługa pęku kluczy, więc Corvane nie może odczytać ani przechować Twoich kluczy — zainstaluj lub uruchom GNOME Keyring albo KDE Wallet, a potem kliknij Ponów.</translation>
        </message>
        <message>
            <source>No secure connection to the provider (TLS) — check the network, a proxy or the system's certificates.</source>
            <translation>Brak bezpiecznego połączenia z dostawcą (TLS) — sprawdź sieć, serwer proxy lub certyfikaty systemu.</translation>
        </message>
        <message>
            <source>OpenRouter's credits need a management key, not an ordinary API key — create one at openrouter.ai/settings/management-keys.</source>
            <translation>Kredyty OpenRouter wymagają klucza zarządzającego (management key), a nie zwykłego klucza API — utwórz go na openrouter.ai/settings/management-keys.</translation>
        </message>
        <message>
            <source>Provider data format changed — update Corvane or retry later.</source>
            <translation>Zmienił się format danych dostawcy — zaktualizuj Corvane lub spróbuj później.</translation>
        </message>
        <message>
            <source>Sign-in expired — reconnect.</source>
            <translation>Logowanie wygasło — połącz ponownie.</translation>
        </message>
        <message>
            <source>The key could not be read from the keyring — unlock the keyring, then refresh.</source>
            <translation>Nie udało się odczytać klucza z pęku kluczy — odblokuj pęk kluczy i odśwież.</translation>
        </message>
        <message>
            <source>The key works but lacks billing permission (HTTP 403) — use a billing or admin key.</source>
            <translation>Klucz działa, ale nie ma uprawnień do rozliczeń (HTTP 403) — użyj klucza rozliczeniowego lub administratora.</translation>
        </message>
        <message>
            <source>The keyring did not answer in time — Corvane could not read your keys. Click Retry.</source>
            <translation>Pęk kluczy nie odpowiedział na czas — Corvane nie mógł odczytać Twoich kluczy. Kliknij Ponów.</translation>
        </message>
        <message>
            <source>The keyring is locked — Corvane could not read your keys. Unlock it and click Retry.</source>
            <translation>Pęk kluczy jest zablokowany — Corvane nie mógł odczytać Twoich kluczy. Odblokuj go i kliknij Ponów.</translation>
        </message>
        <message>
            <source>The keyring service stopped — Corvane could not read your keys. Start it again or log in anew, then click Retry.</source>
            <translation>Usługa pęku kluczy przestała działać — Corvane nie mógł odczytać Twoich kluczy. Uruchom ją ponownie lub zaloguj się od nowa, a potem kliknij Ponów.</translation>
        </message>
        <message>
            <source>The provider answered %1 instead of usage data — check the key's account, then refresh.</source>
            <translation>Dostawca odpowiedział %1 zamiast danych o użyciu — sprawdź konto klucza i odśwież.</translation>
        </message>
        <message>
            <source>The provider answered with an error: “%1” — Corvane tries again at the next refresh.</source>
            <translation>Dostawca odpowiedział błędem: „%1” — Corvane spróbuje ponownie przy następnym odświeżaniu.</translation>
        </message>
        <message>
            <source>The provider did not answer in time — check your connection; Corvane tries again at the next refresh.</source>
            <translation>Dostawca nie odpowiedział na czas — sprawdź połączenie; Corvane spróbuje ponownie przy następnym odświeżaniu.</translation>
        </message>
        <message>
            <source>The provider is limiting requests (HTTP 429) — Corvane tries again at the next refresh.</source>
            <translation>Dostawca ogranicza liczbę zapytań (HTTP 429) — Corvane spróbuje ponownie przy następnym odświeżaniu.</translation>
        </message>
        <message>
            <source>The provider refused the automated request; Corvane will try again later.</source>
            <translation>Serwis odrzucił automatyczne zapytanie; Corvane spróbuje ponownie później.</translation>
        </message>
        <message>
            <source>The provider refused the key — reconnect with a billing or admin key.</source>
            <translation>Dostawca nie przyjął klucza — połącz ponownie z kluczem rozliczeniowym lub administratora.</translation>
        </message>
        <message>
            <source>The provider rejected the key (HTTP 401) — paste a valid key.</source>
            <translation>Dostawca odrzucił klucz (HTTP 401) — wklej prawidłowy klucz.</translation>
        </message>
        <message>
            <source>The provider reported a problem — Corvane tries again at the next refresh.</source>
            <translation>Dostawca zgłosił problem — Corvane spróbuje ponownie przy następnym odświeżaniu.</translation>
        </message>
        <message>
            <source>The provider's service failed (HTTP 5xx) — Corvane tries again at the next refresh.</source>
            <translation>Usługa dostawcy zawiodła (HTTP 5xx) — Corvane spróbuje ponownie przy następnym odświeżaniu.</translation>
        </message>
        <message>
            <source>This is not an Anthropic Admin API key — cost reports need one (sk-ant-admin…); an organisation admin creates it at console.anthropic.com/settings/admin-keys.</source>
            <translation>To nie jest klucz Admin API Anthropic — raporty kosztów go wymagają (sk-ant-admin…); administrator organizacji tworzy go na console.anthropic.com/settings/admin-keys.</translation>
        </message>
        <message>
            <source>Usage stale — will retry automatically.</source>
            <translation>Dane o użyciu są nieaktualne — ponowienie nastąpi automatycznie.</translation>
        </message>
        <message>
            <source>Waiting for you to unlock the keyring — its prompt is open; Corvane reads your keys as soon as you unlock it.</source>
            <translation>Czekam, aż odblokujesz pęk kluczy — jego okno jest otwarte; Corvane odczyta Twoje klucze, gdy tylko go odblokujesz.</translation>
        </message>
        <message>
            <source>automated request refused</source>
            <translation>odrzucono automatyczne zapytanie</translation>
        </message>
        <message>
            <source>data format changed</source>
            <translation>zmieniony format danych</translation>
        </message>
        <message>
            <source>key lacks billing permission</source>
            <translation>klucz bez uprawnień do rozliczeń</translation>
        </message>
        <message>
            <source>key refused</source>
            <translation>klucz nieprzyjęty</translation>
        </message>
        <message>
            <source>key rejected</source>
            <translation>klucz odrzucony</translation>
        </message>
        <message>
            <source>keyring locked</source>
            <translation>pęk kluczy zablokowany</translation>
        </message>
        <message>
            <source>keyring not answering</source>
            <translation>pęk kluczy nie odpowiada</translation>
        </message>
        <message>
            <source>keyring not readable</source>
            <translation>pęk kluczy nieczytelny</translation>
        </message>
        <message>
            <source>keyring service stopped</source>
            <translation>usługa pęku kluczy przestała działać</translation>
        </message>
        <message>
            <source>lifetime usage only</source>
            <translation>tylko użycie od założenia konta</translation>
        </message>
        <message>
            <source>needs a management key</source>
            <translation>wymaga klucza zarządzającego</translation>
        </message>
        <message>
            <source>needs attention</source>
            <translation>wymaga uwagi</translation>
        </message>
        <message>
            <source>network error</source>
            <translation>błąd sieci</translation>
        </message>
        <message>
            <source>no answer in time</source>
            <translation>brak odpowiedzi na czas</translation>
        </message>
        <message>
            <source>no keyring service</source>
            <translation>brak usługi pęku kluczy</translation>
        </message>
        <message>
            <source>not an Admin API key</source>
            <translation>to nie klucz Admin API</translation>
        </message>
        <message>
            <source>nothing stored to sign in with</source>
            <translation>brak danych logowania</translation>
        </message>
        <message>
            <source>provider problem</source>
            <translation>problem u dostawcy</translation>
        </message>
        <message>
            <source>provider reported an error</source>
            <translation>dostawca zgłosił błąd</translation>
        </message>
        <message>
            <source>provider unavailable</source>
            <translation>dostawca niedostępny</translation>
        </message>
        <message>
            <source>rate limited</source>
            <translation>limit zapytań</translation>
        </message>
        <message>
            <source>secure connection failed</source>
            <translation>błąd bezpiecznego połączenia</translation>
        </message>
        <message>
            <source>sign-in expired</source>
            <translation>logowanie wygasło</translation>
        </message>
        <message>
            <source>unexpected answer (%1)</source>
            <translation>nieoczekiwana odpowiedź (%1)</translation>
        </message>
        <message>
            <source>usage stale</source>
            <translation>nieaktualne dane</translation>
        </message>
        <message>
            <source>waiting for you to unlock the keyring</source>
            <translation>czeka, aż odblokujesz pęk kluczy</translation>
        </message>
    </context>
    <context>
        <name>ProviderHowTo</name>
        <message>
            <source>API keys count against the same Pro quota — the Sonar API tier has separate billing.</source>
            <translation>Klucze API zużywają tę samą pulę Pro — plan Sonar API jest rozliczany osobno.</translation>
        </message>
        <message>
            <source>Account credit shows on the dashboard; usage endpoint exists but is undocumented.</source>
            <translation>Kredyty konta widać na pulpicie; punkt końcowy użycia istnieje, ale nie jest opisany.</translation>
        </message>
        <message>
            <source>Admin keys can read billing across the org — treat as a strong secret.</source>
            <translation>Klucze Admin odczytują rozliczenia całej organizacji — chroń je jak ważne hasło.</translation>
        </message>
        <message>
            <source>Admin keys can read billing across the organization — treat as a strong secret.</source>
            <translation>Klucze Admin odczytują rozliczenia całej organizacji — chroń je jak ważne hasło.</translation>
        </message>
        <message>
            <source>Capture your Claude.ai session</source>
            <translation>Przechwyć sesję Claude.ai</translation>
        </message>
        <message>
            <source>Click 'Add API key', name it 'Corvane'.</source>
            <translation>Kliknij 'Add API key' i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Click 'Create API Key', name it 'Corvane'.</source>
            <translation>Kliknij 'Create API Key' i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Click 'Create API key' &gt; pick or create a Google Cloud project.</source>
            <translation>Kliknij 'Create API key' i wybierz lub utwórz projekt Google Cloud.</translation>
        </message>
        <message>
            <source>Click 'Create Admin Key', name it 'Corvane Cost Report'.</source>
            <translation>Kliknij 'Create Admin Key' i nazwij klucz 'Corvane Cost Report'.</translation>
        </message>
        <message>
            <source>Click 'Create Key', set a name + optional credit limit.</source>
            <translation>Kliknij 'Create Key', podaj nazwę i opcjonalny limit kredytów.</translation>
        </message>
        <message>
            <source>Click 'Create new admin key', name it 'Corvane'.</source>
            <translation>Kliknij 'Create new admin key' i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Click 'Create new key', name it 'Corvane'.</source>
            <translation>Kliknij 'Create new key' i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Click 'Create production key' (or 'Trial key'), name it 'Corvane'.</source>
            <translation>Kliknij 'Create production key' (lub 'Trial key') i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Click 'Create token'.</source>
            <translation>Kliknij 'Create token'.</translation>
        </message>
        <message>
            <source>Click 'Generate API key'.</source>
            <translation>Kliknij 'Generate API key'.</translation>
        </message>
        <message>
            <source>Click 'New token' — pick 'Read' scope unless you need write.</source>
            <translation>Kliknij 'New token' — wybierz zakres 'Read', chyba że potrzebujesz zapisu.</translation>
        </message>
        <message>
            <source>Codeium uses next-auth; we look for next-auth.session-token.</source>
            <translation>Codeium używa next-auth; szukamy ciasteczka next-auth.session-token.</translation>
        </message>
        <message>
            <source>Confirm you see your active Copilot Pro / Business / Enterprise plan on the page.</source>
            <translation>Sprawdź, czy na stronie widać Twój aktywny plan Copilot Pro / Business / Enterprise.</translation>
        </message>
        <message>
            <source>Connect Cursor</source>
            <translation>Połącz Cursor</translation>
        </message>
        <message>
            <source>Connect DeepSeek</source>
            <translation>Połącz DeepSeek</translation>
        </message>
        <message>
            <source>Connect GitHub Copilot</source>
            <translation>Połącz GitHub Copilot</translation>
        </message>
        <message>
            <source>Connect Google AI Pro / Ultra</source>
            <translation>Połącz Google AI Pro / Ultra</translation>
        </message>
        <message>
            <source>Connect Grok (X Premium+ / SuperGrok)</source>
            <translation>Połącz Grok (X Premium+ / SuperGrok)</translation>
        </message>
        <message>
            <source>Connect Lovable (BETA)</source>
            <translation>Połącz Lovable (BETA)</translation>
        </message>
        <message>
            <source>Connect Microsoft Copilot Pro</source>
            <translation>Połącz Microsoft Copilot Pro</translation>
        </message>
        <message>
            <source>Connect Mistral Le Chat Pro</source>
            <translation>Połącz Mistral Le Chat Pro</translation>
        </message>
        <message>
            <source>Connect OpenAI</source>
            <translation>Połącz OpenAI</translation>
        </message>
        <message>
            <source>Connect Perplexity Pro</source>
            <translation>Połącz Perplexity Pro</translation>
        </message>
        <message>
            <source>Connect Replit (BETA)</source>
            <translation>Połącz Replit (BETA)</translation>
        </message>
        <message>
            <source>Connect Windsurf (Codeium) (BETA)</source>
            <translation>Połącz Windsurf (Codeium) (BETA)</translation>
        </message>
        <message>
            <source>Connect You.com Pro (BETA)</source>
            <translation>Połącz You.com Pro (BETA)</translation>
        </message>
        <message>
            <source>Connect v0 by Vercel (BETA)</source>
            <translation>Połącz v0 by Vercel (BETA)</translation>
        </message>
        <message>
            <source>Copilot Pro is $20/mo (consumer); Copilot for Microsoft 365 is $30/user/mo (business).</source>
            <translation>Copilot Pro kosztuje 20 $ / mies. (dla klientów indywidualnych); Copilot dla Microsoft 365 kosztuje 30 $ / użytkownika / mies. (dla firm).</translation>
        </message>
        <message>
            <source>Copy the 64-character hex key.</source>
            <translation>Skopiuj 64-znakowy klucz szesnastkowy.</translation>
        </message>
        <message>
            <source>Copy the key (plain alphanumeric, no prefix).</source>
            <translation>Skopiuj klucz (same litery i cyfry, bez przedrostka).</translation>
        </message>
        <message>
            <source>Copy the key (starts with AIza).</source>
            <translation>Skopiuj klucz (zaczyna się od AIza).</translation>
        </message>
        <message>
            <source>Copy the key (starts with gsk_).</source>
            <translation>Skopiuj klucz (zaczyna się od gsk_).</translation>
        </message>
        <message>
            <source>Copy the key (starts with pplx-).</source>
            <translation>Skopiuj klucz (zaczyna się od pplx-).</translation>
        </message>
        <message>
            <source>Copy the key (starts with sk-).</source>
            <translation>Skopiuj klucz (zaczyna się od sk-).</translation>
        </message>
        <message>
            <source>Copy the key (starts with sk-admin-) — you can only view it once.</source>
            <translation>Skopiuj klucz (zaczyna się od sk-admin-) — zobaczysz go tylko raz.</translation>
        </message>
        <message>
            <source>Copy the key (starts with sk-ant-admin).</source>
            <translation>Skopiuj klucz (zaczyna się od sk-ant-admin).</translation>
        </message>
        <message>
            <source>Copy the key (starts with sk-or-).</source>
            <translation>Skopiuj klucz (zaczyna się od sk-or-).</translation>
        </message>
        <message>
            <source>Copy the key (starts with xai-).</source>
            <translation>Skopiuj klucz (zaczyna się od xai-).</translation>
        </message>
        <message>
            <source>Copy the key.</source>
            <translation>Skopiuj klucz.</translation>
        </message>
        <message>
            <source>Copy the token (starts with hf_).</source>
            <translation>Skopiuj token (zaczyna się od hf_).</translation>
        </message>
        <message>
            <source>Copy the token (starts with r8_).</source>
            <translation>Skopiuj token (zaczyna się od r8_).</translation>
        </message>
        <message>
            <source>Corvane waits for the secure browser callback and saves the sign-in token in the keyring.</source>
            <translation>Corvane czeka na bezpieczną odpowiedź z przeglądarki i zapisuje token logowania w pęku kluczy.</translation>
        </message>
        <message>
            <source>Create a Cohere API key</source>
            <translation>Utwórz klucz API Cohere</translation>
        </message>
        <message>
            <source>Create a DeepSeek API key</source>
            <translation>Utwórz klucz API DeepSeek</translation>
        </message>
        <message>
            <source>Create a Fireworks AI API key (BETA)</source>
            <translation>Utwórz klucz API Fireworks AI (BETA)</translation>
        </message>
        <message>
            <source>Create a Google Gemini API key</source>
            <translation>Utwórz klucz API Google Gemini</translation>
        </message>
        <message>
            <source>Create a Groq API key (BETA)</source>
            <translation>Utwórz klucz API Groq (BETA)</translation>
        </message>
        <message>
            <source>Create a Hugging Face token (BETA)</source>
            <translation>Utwórz token Hugging Face (BETA)</translation>
        </message>
        <message>
            <source>Create a Mistral API key</source>
            <translation>Utwórz klucz API Mistral</translation>
        </message>
        <message>
            <source>Create a Perplexity API key</source>
            <translation>Utwórz klucz API Perplexity</translation>
        </message>
        <message>
            <source>Create a Replicate API token (BETA)</source>
            <translation>Utwórz token API Replicate (BETA)</translation>
        </message>
        <message>
            <source>Create a Together AI API key (BETA)</source>
            <translation>Utwórz klucz API Together AI (BETA)</translation>
        </message>
        <message>
            <source>Create an Anthropic Admin key</source>
            <translation>Utwórz klucz Admin Anthropic</translation>
        </message>
        <message>
            <source>Create an OpenAI Admin key</source>
            <translation>Utwórz klucz Admin OpenAI</translation>
        </message>
        <message>
            <source>Create an OpenRouter API key</source>
            <translation>Utwórz klucz API OpenRouter</translation>
        </message>
        <message>
            <source>Create an xAI (Grok) API key</source>
            <translation>Utwórz klucz API xAI (Grok)</translation>
        </message>
        <message>
            <source>Cursor's usage view is the source of truth — we mirror it once the cookie is detected.</source>
            <translation>Widok użycia w Cursor jest źródłem prawdy — odwzorowujemy go, gdy tylko wykryjemy ciasteczko.</translation>
        </message>
        <message>
            <source>DeepSeek's free tier covers most consumer use; paid tier is metered by request volume.</source>
            <translation>Darmowy plan DeepSeek wystarcza do większości zastosowań; plan płatny rozlicza liczbę zapytań.</translation>
        </message>
        <message>
            <source>For richer metrics, also generate a PAT via the API tab and paste it.</source>
            <translation>Aby mieć dokładniejsze dane, wygeneruj też token PAT na karcie API i wklej go.</translation>
        </message>
        <message>
            <source>Free tier is generous; paid tier unlocks higher RPM + longer context.</source>
            <translation>Darmowy plan jest hojny; plan płatny odblokowuje wyższy limit zapytań na minutę i dłuższy kontekst.</translation>
        </message>
        <message>
            <source>Free tier is generous; pay-per-token tier unlocks higher RPM.</source>
            <translation>Darmowy plan jest hojny; płatność za tokeny odblokowuje wyższy limit zapytań na minutę.</translation>
        </message>
        <message>
            <source>Gemini doesn't publish a usage endpoint; we'll fall back to estimates until Google ships one.</source>
            <translation>Gemini nie udostępnia punktu końcowego użycia; do czasu, aż Google go udostępni, pokazujemy szacunki.</translation>
        </message>
        <message>
            <source>Go to API Keys &gt; 'Create API key', name it 'Corvane'.</source>
            <translation>Przejdź do API Keys &gt; 'Create API key' i nazwij klucz 'Corvane'.</translation>
        </message>
        <message>
            <source>Google / GitHub / email sign-in all work; we wait for the chat view to load.</source>
            <translation>Działa logowanie przez Google, GitHub i e-mail; czekamy, aż wczyta się widok czatu.</translation>
        </message>
        <message>
            <source>Groq's usage endpoint isn't fully documented for read-back; report any 404s via the button below.</source>
            <translation>Punkt końcowy użycia Groq nie jest w pełni opisany dla odczytu; zgłaszaj błędy 404 przyciskiem poniżej.</translation>
        </message>
        <message>
            <source>If Google asks for 2FA, complete it in the same window.</source>
            <translation>Jeśli Google poprosi o weryfikację dwuetapową, dokończ ją w tym samym oknie.</translation>
        </message>
        <message>
            <source>If browser sign-in cannot finish, use Advanced manual recovery.</source>
            <translation>Jeśli logowanie w przeglądarce nie może się zakończyć, użyj zaawansowanego ręcznego odzyskiwania.</translation>
        </message>
        <message>
            <source>If capture fails, use Report Issue to share the cookie NAME you observed (not the value).</source>
            <translation>Jeśli przechwycenie się nie uda, użyj przycisku Zgłoś problem, aby podać zauważoną NAZWĘ ciasteczka (nie wartość).</translation>
        </message>
        <message>
            <source>If sign-in stalls on Google SSO, the popup will open in a new window automatically.</source>
            <translation>Jeśli logowanie przez Google SSO utknie, okno logowania otworzy się samo w nowym oknie.</translation>
        </message>
        <message>
            <source>If the capture stalls, try refreshing the page once you're signed in.</source>
            <translation>Jeśli przechwytywanie stoi w miejscu, po zalogowaniu odśwież raz stronę.</translation>
        </message>
        <message>
            <source>If the cookie isn't detected, check that you're on the .com (not the .cn) domain.</source>
            <translation>Jeśli ciasteczko nie zostało wykryte, sprawdź, czy jesteś w domenie .com (a nie .cn).</translation>
        </message>
        <message>
            <source>If you log in via Google, complete the OAuth round-trip in the popup window.</source>
            <translation>Jeśli logujesz się przez Google, dokończ logowanie OAuth w wyskakującym oknie.</translation>
        </message>
        <message>
            <source>If you use X Premium, sign in to X first, then grok.com inherits the session.</source>
            <translation>Jeśli używasz X Premium, najpierw zaloguj się do X; grok.com przejmie tę sesję.</translation>
        </message>
        <message>
            <source>Inference API is free with limits; PRO ($9/mo) raises them.</source>
            <translation>Inference API jest darmowe z limitami; PRO (9 $ / mies.) je podnosi.</translation>
        </message>
        <message>
            <source>Lovable uses Supabase auth; expected cookies start with sb-.</source>
            <translation>Lovable używa logowania Supabase; oczekiwane ciasteczka zaczynają się od sb-.</translation>
        </message>
        <message>
            <source>Microsoft does NOT publish a usage endpoint — Corvane shows subscription status only.</source>
            <translation>Microsoft NIE udostępnia punktu końcowego użycia — Corvane pokazuje tylko stan subskrypcji.</translation>
        </message>
        <message>
            <source>No public usage endpoint — currently subscription-only display.</source>
            <translation>Brak publicznego punktu końcowego użycia — na razie pokazujemy tylko subskrypcję.</translation>
        </message>
        <message>
            <source>No public usage endpoint — currently subscription-only.</source>
            <translation>Brak publicznego punktu końcowego użycia — na razie tylko subskrypcja.</translation>
        </message>
        <message>
            <source>Open aistudio.google.com/app/apikey.</source>
            <translation>Otwórz aistudio.google.com/app/apikey.</translation>
        </message>
        <message>
            <source>Open api.together.ai/settings/api-keys.</source>
            <translation>Otwórz api.together.ai/settings/api-keys.</translation>
        </message>
        <message>
            <source>Open console.anthropic.com/settings/admin-keys.</source>
            <translation>Otwórz console.anthropic.com/settings/admin-keys.</translation>
        </message>
        <message>
            <source>Open console.groq.com/keys.</source>
            <translation>Otwórz console.groq.com/keys.</translation>
        </message>
        <message>
            <source>Open console.mistral.ai/api-keys.</source>
            <translation>Otwórz console.mistral.ai/api-keys.</translation>
        </message>
        <message>
            <source>Open console.x.ai.</source>
            <translation>Otwórz console.x.ai.</translation>
        </message>
        <message>
            <source>Open dashboard.cohere.com/api-keys.</source>
            <translation>Otwórz dashboard.cohere.com/api-keys.</translation>
        </message>
        <message>
            <source>Open fireworks.ai/account/api-keys.</source>
            <translation>Otwórz fireworks.ai/account/api-keys.</translation>
        </message>
        <message>
            <source>Open huggingface.co/settings/tokens.</source>
            <translation>Otwórz huggingface.co/settings/tokens.</translation>
        </message>
        <message>
            <source>Open openrouter.ai/keys.</source>
            <translation>Otwórz openrouter.ai/keys.</translation>
        </message>
        <message>
            <source>Open platform.deepseek.com/api_keys.</source>
            <translation>Otwórz platform.deepseek.com/api_keys.</translation>
        </message>
        <message>
            <source>Open replicate.com/account/api-tokens.</source>
            <translation>Otwórz replicate.com/account/api-tokens.</translation>
        </message>
        <message>
            <source>Open www.perplexity.ai/settings/api.</source>
            <translation>Otwórz www.perplexity.ai/settings/api.</translation>
        </message>
        <message>
            <source>Ordinary sk- and sk-proj- keys from /api-keys cannot read costs (HTTP 403).</source>
            <translation>Zwykłe klucze sk- i sk-proj- z /api-keys nie odczytują kosztów (HTTP 403).</translation>
        </message>
        <message>
            <source>Pay-per-token; usage endpoint exposed via /v1/usage on enterprise plans only.</source>
            <translation>Płatność za tokeny; punkt końcowy użycia /v1/usage jest dostępny tylko w planach Enterprise.</translation>
        </message>
        <message>
            <source>Plan price is auto-set to $15/mo; adjust in Edit if you're on the team plan.</source>
            <translation>Cena planu jest ustawiana na 15 $ / mies.; jeśli masz plan zespołowy, zmień ją w edycji.</translation>
        </message>
        <message>
            <source>Premium ($8) gives limited Grok; Premium+ ($40) and SuperGrok ($30) unlock the full quota.</source>
            <translation>Premium (8 $) daje ograniczony dostęp do Groka; Premium+ (40 $) i SuperGrok (30 $) odblokowują pełną pulę.</translation>
        </message>
        <message>
            <source>Pro is $14.99/mo; Team is $25/user/mo with shared workspace.</source>
            <translation>Pro kosztuje 14,99 $ / mies.; Team kosztuje 25 $ / użytkownika / mies. ze wspólną przestrzenią roboczą.</translation>
        </message>
        <message>
            <source>Pro is $20/mo (500 fast requests + unlimited slow); Business is $40/mo with team controls.</source>
            <translation>Pro kosztuje 20 $ / mies. (500 szybkich zapytań i nielimitowane wolne); Business kosztuje 40 $ / mies. z zarządzaniem zespołem.</translation>
        </message>
        <message>
            <source>Pro is $20/mo; Enterprise plans require admin invite (paste the token via API tab instead).</source>
            <translation>Pro kosztuje 20 $ / mies.; plany Enterprise wymagają zaproszenia od administratora (zamiast tego wklej token na karcie API).</translation>
        </message>
        <message>
            <source>Production keys require a billing setup; Trial keys are free + rate-limited.</source>
            <translation>Klucze produkcyjne wymagają ustawienia rozliczeń; klucze próbne są darmowe i mają ograniczoną liczbę zapytań.</translation>
        </message>
        <message>
            <source>Regular sk-ant-api keys from /settings/keys WILL NOT return cost data (HTTP 403).</source>
            <translation>Zwykłe klucze sk-ant-api z /settings/keys NIE zwrócą danych o kosztach (HTTP 403).</translation>
        </message>
        <message>
            <source>Replicate bills per prediction; account.predictions endpoint returns last 100.</source>
            <translation>Replicate rozlicza każde uruchomienie modelu; punkt końcowy account.predictions zwraca ostatnie 100.</translation>
        </message>
        <message>
            <source>Replit Core gives 1500 monthly checkpoints; no public usage endpoint yet.</source>
            <translation>Replit Core daje 1500 punktów kontrolnych miesięcznie; publicznego punktu końcowego użycia jeszcze nie ma.</translation>
        </message>
        <message>
            <source>Replit uses Express sessions; cookie name is connect.sid.</source>
            <translation>Replit używa sesji Express; ciasteczko nazywa się connect.sid.</translation>
        </message>
        <message>
            <source>Sign in below at chat.deepseek.com (email or Google).</source>
            <translation>Zaloguj się poniżej na chat.deepseek.com (e-mailem lub kontem Google).</translation>
        </message>
        <message>
            <source>Sign in below at chat.mistral.ai with your Pro account.</source>
            <translation>Zaloguj się poniżej na chat.mistral.ai kontem Pro.</translation>
        </message>
        <message>
            <source>Sign in below at claude.ai with your Pro / Max account.</source>
            <translation>Zaloguj się na claude.ai kontem Pro / Max.</translation>
        </message>
        <message>
            <source>Sign in below at copilot.microsoft.com with your Microsoft 365 / Outlook account.</source>
            <translation>Zaloguj się poniżej na copilot.microsoft.com kontem Microsoft 365 / Outlook.</translation>
        </message>
        <message>
            <source>Sign in below at cursor.com with the same account you use in the Cursor app.</source>
            <translation>Zaloguj się poniżej na cursor.com tym samym kontem, którego używasz w aplikacji Cursor.</translation>
        </message>
        <message>
            <source>Sign in below at gemini.google.com with your AI Pro or AI Ultra account.</source>
            <translation>Zaloguj się poniżej na gemini.google.com kontem AI Pro lub AI Ultra.</translation>
        </message>
        <message>
            <source>Sign in below at github.com/settings/copilot with your account.</source>
            <translation>Zaloguj się poniżej na github.com/settings/copilot swoim kontem.</translation>
        </message>
        <message>
            <source>Sign in below at grok.com with your X Premium+ or SuperGrok account.</source>
            <translation>Zaloguj się poniżej na grok.com kontem X Premium+ lub SuperGrok.</translation>
        </message>
        <message>
            <source>Sign in below at lovable.dev.</source>
            <translation>Zaloguj się poniżej na lovable.dev.</translation>
        </message>
        <message>
            <source>Sign in below at replit.com with your Core / Hacker account.</source>
            <translation>Zaloguj się poniżej na replit.com kontem Core / Hacker.</translation>
        </message>
        <message>
            <source>Sign in below at v0.dev with your Vercel account.</source>
            <translation>Zaloguj się poniżej na v0.dev kontem Vercel.</translation>
        </message>
        <message>
            <source>Sign in below at windsurf.com/account with your Windsurf account.</source>
            <translation>Zaloguj się poniżej na windsurf.com/account kontem Windsurf.</translation>
        </message>
        <message>
            <source>Sign in below at www.perplexity.ai with your Pro account.</source>
            <translation>Zaloguj się poniżej na www.perplexity.ai kontem Pro.</translation>
        </message>
        <message>
            <source>Sign in below at you.com with your Pro account.</source>
            <translation>Zaloguj się poniżej na you.com kontem Pro.</translation>
        </message>
        <message>
            <source>Sign in with GitHub.</source>
            <translation>Zaloguj się kontem GitHub.</translation>
        </message>
        <message>
            <source>Sign in with Google or GitHub.</source>
            <translation>Zaloguj się kontem Google lub GitHub.</translation>
        </message>
        <message>
            <source>Sign in with email / Google / GitHub.</source>
            <translation>Zaloguj się e-mailem, kontem Google lub GitHub.</translation>
        </message>
        <message>
            <source>Sign in with email or Google.</source>
            <translation>Zaloguj się e-mailem lub kontem Google.</translation>
        </message>
        <message>
            <source>Sign in with the Google account that holds the project.</source>
            <translation>Zaloguj się kontem Google, do którego należy projekt.</translation>
        </message>
        <message>
            <source>Sign in with the OpenAI account you use for ChatGPT Plus or Pro.</source>
            <translation>Zaloguj się kontem OpenAI, którego używasz do ChatGPT Plus lub Pro.</translation>
        </message>
        <message>
            <source>Sign in with your Mistral account (the same email as Le Chat).</source>
            <translation>Zaloguj się kontem Mistral (tym samym adresem e-mail co w Le Chat).</translation>
        </message>
        <message>
            <source>Sign in with your Pro or API-only account.</source>
            <translation>Zaloguj się kontem Pro lub kontem tylko do API.</translation>
        </message>
        <message>
            <source>Sign in with your X account.</source>
            <translation>Zaloguj się kontem X.</translation>
        </message>
        <message>
            <source>Sign in.</source>
            <translation>Zaloguj się.</translation>
        </message>
        <message>
            <source>Spend is read with an Admin key: open platform.openai.com/settings/organization/admin-keys (an organization owner can create one).</source>
            <translation>Wydatki są odczytywane kluczem Admin: otwórz platform.openai.com/settings/organization/admin-keys (może go utworzyć właściciel organizacji).</translation>
        </message>
        <message>
            <source>Subscribe to a plan or set a pay-as-you-go billing method first.</source>
            <translation>Najpierw wykup plan lub ustaw płatność za użycie.</translation>
        </message>
        <message>
            <source>Switch accounts via the avatar before signing in if you have multiple.</source>
            <translation>Jeśli masz kilka kont, przed zalogowaniem przełącz konto w menu awatara.</translation>
        </message>
        <message>
            <source>Switch back here; we detect the key on your clipboard and save it to the keyring.</source>
            <translation>Wróć tutaj; wykryjemy klucz w schowku i zapiszemy go w pęku kluczy.</translation>
        </message>
        <message>
            <source>Top up your account once and OpenRouter routes to any model with auto-fallback.</source>
            <translation>Doładuj konto raz, a OpenRouter skieruje zapytania do dowolnego modelu z automatycznym zastępstwem.</translation>
        </message>
        <message>
            <source>Top-up a balance under Billing; DeepSeek pricing is ~$0.27 / 1M input tokens (very cheap).</source>
            <translation>Doładuj saldo w sekcji Billing; DeepSeek kosztuje ok. 0,27 $ za 1 mln tokenów wejściowych (bardzo tanio).</translation>
        </message>
        <message>
            <source>Top-up a credit balance under Billing before first request.</source>
            <translation>Przed pierwszym zapytaniem doładuj saldo kredytów w sekcji Billing.</translation>
        </message>
        <message>
            <source>Usage refreshes automatically after the connection is saved.</source>
            <translation>Po zapisaniu połączenia użycie odświeża się samo.</translation>
        </message>
        <message>
            <source>Uses your OpenAI sign-in token. The token stays in the system keyring.</source>
            <translation>Używa Twojego tokenu logowania OpenAI. Token zostaje w systemowym pęku kluczy.</translation>
        </message>
        <message>
            <source>We attempt to capture the authjs.session-token cookie.</source>
            <translation>Próbujemy przechwycić ciasteczko authjs.session-token.</translation>
        </message>
        <message>
            <source>We auto-detect the sessionKey + lastActiveOrg cookies once the page loads — no copy/paste needed.</source>
            <translation>Po wczytaniu strony sami wykryjemy cookies sessionKey + lastActiveOrg — nie trzeba nic kopiować.</translation>
        </message>
        <message>
            <source>We capture the MUID + _U cookies.</source>
            <translation>Przechwytujemy ciasteczka MUID i _U.</translation>
        </message>
        <message>
            <source>We capture the WorkosCursorSessionToken cookie from the billing page.</source>
            <translation>Przechwytujemy ciasteczko WorkosCursorSessionToken ze strony rozliczeń.</translation>
        </message>
        <message>
            <source>We capture the __Secure-1PSID + __Secure-1PSIDTS cookies once you land on the chat.</source>
            <translation>Przechwytujemy ciasteczka __Secure-1PSID i __Secure-1PSIDTS, gdy otworzy się czat.</translation>
        </message>
        <message>
            <source>We capture the __Secure-next-auth.session-token cookie after the home page loads.</source>
            <translation>Przechwytujemy ciasteczko __Secure-next-auth.session-token, gdy wczyta się strona główna.</translation>
        </message>
        <message>
            <source>We capture the __Secure-next-auth.session-token cookie.</source>
            <translation>Przechwytujemy ciasteczko __Secure-next-auth.session-token.</translation>
        </message>
        <message>
            <source>We capture the auth_token + ct0 cookies after the home view loads.</source>
            <translation>Przechwytujemy ciasteczka auth_token i ct0, gdy wczyta się strona główna.</translation>
        </message>
        <message>
            <source>We capture the userToken cookie once the chat loads.</source>
            <translation>Przechwytujemy ciasteczko userToken, gdy wczyta się czat.</translation>
        </message>
        <message>
            <source>We capture the user_session + _gh_sess cookies for usage display.</source>
            <translation>Przechwytujemy ciasteczka user_session i _gh_sess, aby pokazać użycie.</translation>
        </message>
        <message>
            <source>When you see 'Captured' below, you can close this sheet.</source>
            <translation>Gdy zobaczysz poniżej informację o przechwyceniu, możesz zamknąć to okno.</translation>
        </message>
        <message>
            <source>You need Organization &gt; Admin role; if you don't see /admin-keys, ask the org owner.</source>
            <translation>Potrzebujesz roli Organization &gt; Admin; jeśli nie widzisz /admin-keys, poproś właściciela organizacji.</translation>
        </message>
        <message>
            <source>You.com uses Stytch auth; cookie names are stytch_session*.</source>
            <translation>You.com używa logowania Stytch; ciasteczka nazywają się stytch_session*.</translation>
        </message>
        <message>
            <source>sessionKey lives only in the system keyring; we never leave the device.</source>
            <translation>sessionKey jest przechowywany tylko w systemowym pęku kluczy; nie opuszcza tego urządzenia.</translation>
        </message>
        <message>
            <source>v0 doesn't publish a usage endpoint — Corvane currently surfaces the flat $20/$30 plan price only.</source>
            <translation>v0 nie udostępnia punktu końcowego użycia — Corvane pokazuje na razie tylko stałą cenę planu 20 $ / 30 $.</translation>
        </message>
        <message>
            <source>v0 inherits the Vercel session; complete SSO if prompted.</source>
            <translation>v0 przejmuje sesję Vercel; jeśli pojawi się prośba o SSO, dokończ je.</translation>
        </message>
        <message>
            <source>xAI doesn't publish a consumer usage endpoint; numbers will be estimates.</source>
            <translation>xAI nie udostępnia punktu końcowego użycia dla klientów; liczby będą szacunkowe.</translation>
        </message>
    </context>
    <context>
        <name>ProviderHowToPanel</name>
        <message>
            <source>Open official docs</source>
            <translation>Otwórz oficjalną dokumentację</translation>
        </message>
    </context>
    <context>
        <name>ProviderMetricDescriptor</name>
        <message>
            <source>Provider label unavailable.</source>
            <translation>Brak etykiety dostawcy.</translation>
        </message>
        <message>
            <source>Provider label: “%1”.</source>
            <translation>Etykieta dostawcy: „%1”.</translation>
        </message>
    </context>
    <context>
        <name>ProviderRow</name>
        <message>
            <source>%1 / mo</source>
            <translation>%1 / mies.</translation>
        </message>
        <message>
            <source>%1 this month</source>
            <translation>%1 w tym miesiącu</translation>
        </message>
        <message>
            <source>%1 used</source>
            <translation>wykorzystano %1</translation>
        </message>
        <message>
            <source>Connect</source>
            <translation>Połącz</translation>
        </message>
        <message>
            <source>Connect %1</source>
            <translation>Połącz: %1</translation>
        </message>
        <message>
            <source>Connected</source>
            <translation>Połączono</translation>
        </message>
        <message>
            <source>Connected: %1</source>
            <translation>Połączono: %1</translation>
        </message>
        <message>
            <source>Connector coming soon — no usage data in this build.</source>
            <translation>Łącznik wkrótce — ta wersja nie ma danych o użyciu.</translation>
        </message>
        <message>
            <source>Connector ready — press Refresh to fetch spend.</source>
            <translation>Łącznik gotowy — naciśnij Odśwież, aby pobrać wydatki.</translation>
        </message>
        <message>
            <source>DISABLED</source>
            <translation>WYŁĄCZONY</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Disable</source>
            <translation>Wyłącz</translation>
        </message>
        <message>
            <source>Edit...</source>
            <translation>Edytuj...</translation>
        </message>
        <message>
            <source>Enable</source>
            <translation>Włącz</translation>
        </message>
        <message>
            <source>No API key stored yet</source>
            <translation>Nie zapisano jeszcze klucza API</translation>
        </message>
        <message>
            <source>No API key stored yet.</source>
            <translation>Nie zapisano jeszcze klucza API.</translation>
        </message>
        <message>
            <source>No keyring service is running on this desktop, so Corvane cannot read or keep your keys — install or start GNOME Keyring or KDE Wallet.</source>
            <translation>Na tym pulpicie nie działa żadna usługa pęku kluczy, więc Corvane nie może odczytać ani przechować Twoich kluczy — zainstaluj lub uruchom GNOME Keyring albo KDE Wallet.</translation>
        </message>
        <message>
            <source>No live usage window yet</source>
            <translation>Brak jeszcze bieżącego okna użycia</translation>
        </message>
        <message>
            <source>Not connected yet.</source>
            <translation>Jeszcze nie połączono.</translation>
        </message>
        <message>
            <source>Reconnect</source>
            <translation>Połącz ponownie</translation>
        </message>
        <message>
            <source>Reconnect %1</source>
            <translation>Połącz ponownie: %1</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Ponów</translation>
        </message>
        <message>
            <source>Retry reading the key of %1</source>
            <translation>Ponów odczyt klucza: %1</translation>
        </message>
        <message>
            <source>SUBSCRIPTION</source>
            <translation>SUBSKRYPCJA</translation>
        </message>
        <message>
            <source>Set price</source>
            <translation>Ustaw cenę</translation>
        </message>
        <message>
            <source>refreshed %1</source>
            <translation>odświeżono %1</translation>
        </message>
        <message>
            <source>≈ estimate</source>
            <translation>≈ szacunek</translation>
        </message>
    </context>
    <context>
        <name>ProviderWindowDetail</name>
        <message>
            <source>%1% left</source>
            <translation>zostało %1%</translation>
        </message>
        <message>
            <source>%1% used</source>
            <translation>użyto %1%</translation>
        </message>
        <message>
            <source>+%1pp recently</source>
            <translation>+%1 pp ostatnio</translation>
        </message>
        <message>
            <source>reset due</source>
            <translation>reset teraz</translation>
        </message>
        <message>
            <source>reset unavailable</source>
            <translation>reset niedostępny</translation>
        </message>
        <message>
            <source>resets %1</source>
            <translation>reset %1</translation>
        </message>
        <message>
            <source>resets in %1d</source>
            <translation>reset za %1 d</translation>
        </message>
        <message>
            <source>resets in %1d %2h</source>
            <translation>reset za %1 d %2 godz.</translation>
        </message>
        <message>
            <source>resets in %1h %2m</source>
            <translation>reset za %1 godz. %2 min</translation>
        </message>
        <message>
            <source>resets in %1m</source>
            <translation>reset za %1 min</translation>
        </message>
        <message>
            <source>resets in &lt;1m</source>
            <translation>reset za &lt;1 min</translation>
        </message>
        <message>
            <source>resets unavailable</source>
            <translation>reset niedostępny</translation>
        </message>
    </context>
    <context>
        <name>ProviderWindowRows</name>
        <message>
            <source>Reset now</source>
            <translation>Reset teraz</translation>
        </message>
        <message>
            <source>Reset unavailable</source>
            <translation>Reset niedostępny</translation>
        </message>
        <message>
            <source>reset in %@ · %@</source>
            <translation>reset za %@ · %@</translation>
        </message>
    </context>
    <context>
        <name>QLineEdit</name>
        <message>
            <source>&amp;Copy</source>
            <translation>S&amp;kopiuj</translation>
        </message>
        <message>
            <source>&amp;Paste</source>
            <translation>&amp;Wklej</translation>
        </message>
        <message>
            <source>&amp;Redo</source>
            <translation>&amp;Przywróć</translation>
        </message>
        <message>
            <source>&amp;Undo</source>
            <translation>&amp;Cofnij</translation>
        </message>
        <message>
            <source>Cu&amp;t</source>
            <translation>W&amp;ytnij</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Select All</source>
            <translation>Zaznacz wszystko</translation>
        </message>
    </context>
    <context>
        <name>QPlatformTheme</name>
        <message>
            <source>&amp;No</source>
            <translation>&amp;Nie</translation>
        </message>
        <message>
            <source>&amp;Yes</source>
            <translation>&amp;Tak</translation>
        </message>
        <message>
            <source>Abort</source>
            <translation>Przerwij</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>Zastosuj</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Discard</source>
            <translation>Odrzuć</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>Pomoc</translation>
        </message>
        <message>
            <source>Ignore</source>
            <translation>Zignoruj</translation>
        </message>
        <message>
            <source>N&amp;o to All</source>
            <translation>N&amp;ie dla wszystkich</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Open</source>
            <translation>Otwórz</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Resetuj</translation>
        </message>
        <message>
            <source>Restore Defaults</source>
            <translation>Przywróć domyślne</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Ponów</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Save All</source>
            <translation>Zapisz wszystko</translation>
        </message>
        <message>
            <source>Yes to &amp;All</source>
            <translation>Ta&amp;k dla wszystkich</translation>
        </message>
    </context>
    <context>
        <name>QWidgetTextControl</name>
        <message>
            <source>&amp;Copy</source>
            <translation>S&amp;kopiuj</translation>
        </message>
        <message>
            <source>&amp;Paste</source>
            <translation>&amp;Wklej</translation>
        </message>
        <message>
            <source>&amp;Redo</source>
            <translation>&amp;Przywróć</translation>
        </message>
        <message>
            <source>&amp;Undo</source>
            <translation>&amp;Cofnij</translation>
        </message>
        <message>
            <source>Copy &amp;Link Location</source>
            <translation>Skopiuj &amp;adres odnośnika</translation>
        </message>
        <message>
            <source>Cu&amp;t</source>
            <translation>W&amp;ytnij</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Select All</source>
            <translation>Zaznacz wszystko</translation>
        </message>
    </context>
    <context>
        <name>QuotaWalletAdvice</name>
        <message>
            <source>A limit is at its ceiling and a banked reset expires soon — spending it now costs nothing.</source>
            <translation>Limit jest wyczerpany, a zapisany reset wkrótce wygaśnie — wykorzystanie go teraz nic nie kosztuje.</translation>
        </message>
        <message>
            <source>A limit is at its ceiling, so a banked reset would give you capacity back immediately.</source>
            <translation>Limit jest wyczerpany, więc zapisany reset od razu przywróci dostępną pulę.</translation>
        </message>
        <message>
            <source>Corvane does not know when this banked reset expires, so it cannot warn you before it lapses.</source>
            <translation>Corvane nie wie, kiedy wygasa ten zapisany reset, więc nie może ostrzec przed jego utratą.</translation>
        </message>
        <message>
            <source>Hold</source>
            <translation>Zachowaj</translation>
        </message>
        <message>
            <source>No banked reset is available right now.</source>
            <translation>Obecnie nie ma dostępnego zapisanego resetu.</translation>
        </message>
        <message>
            <source>No recommendation</source>
            <translation>Brak zalecenia</translation>
        </message>
        <message>
            <source>Nothing is at its limit and the banked reset is not close to expiring.</source>
            <translation>Żaden limit nie jest wyczerpany, a zapisany reset nie wygasa w najbliższym czasie.</translation>
        </message>
        <message>
            <source>Nothing is at its limit yet, but a banked reset expires soon. Use it before then if you will need the capacity.</source>
            <translation>Żaden limit nie jest jeszcze wyczerpany, ale zapisany reset wkrótce wygaśnie. Wykorzystaj go wcześniej, jeśli będziesz potrzebować puli.</translation>
        </message>
        <message>
            <source>The latest read is not fresh enough to advise on. Refresh first.</source>
            <translation>Ostatni odczyt jest zbyt stary, by coś doradzić. Najpierw odśwież dane.</translation>
        </message>
        <message>
            <source>The provider reported no expiry for this reset, so there is no deadline to beat.</source>
            <translation>Dostawca nie podał daty wygaśnięcia tego resetu, więc nie ma terminu, którego trzeba pilnować.</translation>
        </message>
        <message>
            <source>This provider does not report banked resets, so there is nothing to weigh up.</source>
            <translation>Ten dostawca nie podaje zapisanych resetów, więc nie ma czego rozważać.</translation>
        </message>
        <message>
            <source>Use</source>
            <translation>Użyj</translation>
        </message>
    </context>
    <context>
        <name>QuotaWalletCard</name>
        <message>
            <source>Balance</source>
            <translation>Saldo</translation>
        </message>
        <message>
            <source>Banked resets</source>
            <translation>Zapisane resety</translation>
        </message>
        <message>
            <source>Not reported</source>
            <translation>Nie podano</translation>
        </message>
        <message>
            <source>Quota Wallet</source>
            <translation>Portfel limitów</translation>
        </message>
        <message>
            <source>Suggestion: %1</source>
            <translation>Sugestia: %1</translation>
        </message>
        <message>
            <source>Timeline</source>
            <translation>Oś czasu</translation>
        </message>
        <message>
            <source>banked resets not reported</source>
            <translation>brak danych o zapisanych resetach</translation>
        </message>
        <message>
            <source>no per-reset detail from the provider</source>
            <translation>dostawca nie podaje szczegółów resetów</translation>
        </message>
        <message>
            <source>upcoming</source>
            <translation>nadchodzi</translation>
        </message>
    </context>
    <context>
        <name>QuotaWalletTimelineEvent</name>
        <message>
            <source>Reset expires</source>
            <translation>Reset wygasa</translation>
        </message>
        <message>
            <source>Reset granted</source>
            <translation>Przyznano reset</translation>
        </message>
        <message>
            <source>Reset used</source>
            <translation>Wykorzystano reset</translation>
        </message>
        <message>
            <source>Window reset</source>
            <translation>Reset okna</translation>
        </message>
    </context>
    <context>
        <name>RecordingStopped</name>
        <message>
            <source>Recording stopped: Corvane cannot use %1 (%2). Usage, history and widgets are not updated until it is a file you can read and write.</source>
            <translation>Zapis wstrzymany: Corvane nie może użyć %1 (%2). Użycie, historia i widżety nie są aktualizowane, dopóki nie będzie to plik, który możesz odczytać i zapisać.</translation>
        </message>
        <message>
            <source>Recording stopped: Corvane cannot use %1 (%2). Usage, history and widgets are not updated until it is a folder you can write to.</source>
            <translation>Zapis wstrzymany: Corvane nie może użyć %1 (%2). Użycie, historia i widżety nie są aktualizowane, dopóki nie będzie to folder, w którym możesz zapisywać.</translation>
        </message>
    </context>
    <context>
        <name>RecoveryCopy</name>
        <message>
            <source>%1 d ago</source>
            <translation>%1 dn. temu</translation>
        </message>
        <message>
            <source>%1 h ago</source>
            <translation>%1 godz. temu</translation>
        </message>
        <message>
            <source>%1 min ago</source>
            <translation>%1 min temu</translation>
        </message>
        <message>
            <source>Ageing</source>
            <translation>Starzeje się</translation>
        </message>
        <message>
            <source>Alert comparison log</source>
            <translation>Dziennik porównań alertów</translation>
        </message>
        <message>
            <source>Alert delivery record</source>
            <translation>Rejestr dostarczania alertów</translation>
        </message>
        <message>
            <source>Alert settings and quiet hours</source>
            <translation>Ustawienia alertów i godziny ciszy</translation>
        </message>
        <message>
            <source>Allow Local Network for Corvane in Settings</source>
            <translation>Zezwól Corvane na dostęp do sieci lokalnej w Ustawieniach</translation>
        </message>
        <message>
            <source>Asks your desktop for usage once, right now. Removes nothing.</source>
            <translation>Prosi komputer o dane o użyciu jeden raz, od razu. Niczego nie usuwa.</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Connection diagnostics</source>
            <translation>Diagnostyka połączenia</translation>
        </message>
        <message>
            <source>Corvane could not complete a read just now. Nothing was refused, and it will try again.</source>
            <translation>Corvane nie mógł teraz dokończyć odczytu. Nic nie zostało odrzucone i spróbuje ponownie.</translation>
        </message>
        <message>
            <source>Corvane could not find that desktop on this Wi-Fi.</source>
            <translation>Corvane nie znalazł tego komputera w tej sieci Wi-Fi.</translation>
        </message>
        <message>
            <source>Corvane could not put together a relay read on this device just now. Nothing was refused.</source>
            <translation>Corvane nie mógł teraz przygotować odczytu z przekaźnika na tym urządzeniu. Nic nie zostało odrzucone.</translation>
        </message>
        <message>
            <source>Corvane found your desktop but could not connect to it.</source>
            <translation>Corvane znalazł komputer, ale nie mógł się z nim połączyć.</translation>
        </message>
        <message>
            <source>Corvane on your desktop is too old to publish usage this device can read.</source>
            <translation>Corvane na komputerze jest zbyt stary, by publikować dane, które to urządzenie odczyta.</translation>
        </message>
        <message>
            <source>Corvane on your desktop is too old to send usage to this device.</source>
            <translation>Corvane na komputerze jest zbyt stary, by wysyłać dane o użyciu do tego urządzenia.</translation>
        </message>
        <message>
            <source>Desktop snapshot</source>
            <translation>Migawka z komputera</translation>
        </message>
        <message>
            <source>Desktop update needed</source>
            <translation>Wymagana aktualizacja na komputerze</translation>
        </message>
        <message>
            <source>Detail withheld to keep identifiers off this screen</source>
            <translation>Szczegół ukryty, aby identyfikatory nie trafiały na ten ekran</translation>
        </message>
        <message>
            <source>Discovered desktops on this Wi-Fi</source>
            <translation>Komputery wykryte w tej sieci Wi-Fi</translation>
        </message>
        <message>
            <source>Encrypted relay</source>
            <translation>Szyfrowany przekaźnik</translation>
        </message>
        <message>
            <source>Everything is working</source>
            <translation>Wszystko działa</translation>
        </message>
        <message>
            <source>Informational reply</source>
            <translation>Odpowiedź informacyjna</translation>
        </message>
        <message>
            <source>Last synced usage</source>
            <translation>Ostatnio zsynchronizowane dane o użyciu</translation>
        </message>
        <message>
            <source>Listening to your desktop's live stream over Wi-Fi.</source>
            <translation>Odbieranie strumienia na żywo z komputera przez Wi-Fi.</translation>
        </message>
        <message>
            <source>Local Network access is off for Corvane on this device.</source>
            <translation>Dostęp do sieci lokalnej dla Corvane na tym urządzeniu jest wyłączony.</translation>
        </message>
        <message>
            <source>Local Network access is off, so Corvane cannot reach your desktop over Wi-Fi.</source>
            <translation>Dostęp do sieci lokalnej jest wyłączony, więc Corvane nie połączy się z komputerem przez Wi-Fi.</translation>
        </message>
        <message>
            <source>Looks for your desktop on this Wi-Fi again. Removes nothing.</source>
            <translation>Ponownie szuka komputera w tej sieci Wi-Fi. Niczego nie usuwa.</translation>
        </message>
        <message>
            <source>Needs attention</source>
            <translation>Wymaga uwagi</translation>
        </message>
        <message>
            <source>Network</source>
            <translation>Sieć</translation>
        </message>
        <message>
            <source>No desktop is paired with this device yet.</source>
            <translation>Z tym urządzeniem nie sparowano jeszcze żadnego komputera.</translation>
        </message>
        <message>
            <source>No path</source>
            <translation>Brak ścieżki</translation>
        </message>
        <message>
            <source>No provider read has arrived from your desktop yet.</source>
            <translation>Z komputera nie dotarł jeszcze żaden odczyt dostawców.</translation>
        </message>
        <message>
            <source>No reply recorded</source>
            <translation>Nie zapisano odpowiedzi</translation>
        </message>
        <message>
            <source>No sync has been attempted yet.</source>
            <translation>Nie podjęto jeszcze żadnej synchronizacji.</translation>
        </message>
        <message>
            <source>Nothing is paired yet</source>
            <translation>Nic jeszcze nie jest sparowane</translation>
        </message>
        <message>
            <source>Open Corvane on your desktop and refresh there</source>
            <translation>Otwórz Corvane na komputerze i odśwież tam</translation>
        </message>
        <message>
            <source>Open relay settings</source>
            <translation>Otwórz ustawienia przekaźnika</translation>
        </message>
        <message>
            <source>Opens the encrypted relay path again. Removes nothing.</source>
            <translation>Ponownie otwiera ścieżkę przez szyfrowany przekaźnik. Niczego nie usuwa.</translation>
        </message>
        <message>
            <source>Pair this device again</source>
            <translation>Sparuj to urządzenie ponownie</translation>
        </message>
        <message>
            <source>Pair this device with your desktop and the chain below will start filling in.</source>
            <translation>Sparuj to urządzenie z komputerem, a łańcuch poniżej zacznie się wypełniać.</translation>
        </message>
        <message>
            <source>Provider content</source>
            <translation>Dane dostawców</translation>
        </message>
        <message>
            <source>Put both devices on the same Wi-Fi, then try again</source>
            <translation>Połącz oba urządzenia z tą samą siecią Wi-Fi i spróbuj ponownie</translation>
        </message>
        <message>
            <source>Reached your desktop over Wi-Fi.</source>
            <translation>Połączono z komputerem przez Wi-Fi.</translation>
        </message>
        <message>
            <source>Reached your desktop through the encrypted relay.</source>
            <translation>Połączono z komputerem przez szyfrowany przekaźnik.</translation>
        </message>
        <message>
            <source>Recent notification decisions</source>
            <translation>Ostatnie decyzje o powiadomieniach</translation>
        </message>
        <message>
            <source>Reconnect the relay</source>
            <translation>Połącz ponownie z przekaźnikiem</translation>
        </message>
        <message>
            <source>Redirected reply</source>
            <translation>Odpowiedź przekierowana</translation>
        </message>
        <message>
            <source>Refresh now</source>
            <translation>Odśwież teraz</translation>
        </message>
        <message>
            <source>Refresh the pairing code on your desktop</source>
            <translation>Odśwież kod parowania na komputerze</translation>
        </message>
        <message>
            <source>Refused by the other side</source>
            <translation>Odrzucone przez drugą stronę</translation>
        </message>
        <message>
            <source>Removes this desktop's saved keys so you can pair again. Your history and alerts stay.</source>
            <translation>Usuwa zapisane klucze tego komputera, aby można było sparować ponownie. Historia i alerty zostają.</translation>
        </message>
        <message>
            <source>Repair pairing</source>
            <translation>Napraw parowanie</translation>
        </message>
        <message>
            <source>Repair pairing?</source>
            <translation>Naprawić parowanie?</translation>
        </message>
        <message>
            <source>Restart Wi-Fi discovery</source>
            <translation>Uruchom ponownie wykrywanie w Wi-Fi</translation>
        </message>
        <message>
            <source>Saved pairing keys</source>
            <translation>Zapisane klucze parowania</translation>
        </message>
        <message>
            <source>Sign-in</source>
            <translation>Logowanie</translation>
        </message>
        <message>
            <source>Successful reply</source>
            <translation>Odpowiedź pomyślna</translation>
        </message>
        <message>
            <source>Switched off</source>
            <translation>Wyłączone</translation>
        </message>
        <message>
            <source>That PIN did not match the one on your desktop.</source>
            <translation>Ten PIN nie zgadza się z PIN-em na komputerze.</translation>
        </message>
        <message>
            <source>That PIN had already expired.</source>
            <translation>Ten PIN już wygasł.</translation>
        </message>
        <message>
            <source>That code is not a Corvane pairing code.</source>
            <translation>To nie jest kod parowania Corvane.</translation>
        </message>
        <message>
            <source>That pairing code is missing part of what the handshake needs.</source>
            <translation>Temu kodowi parowania brakuje części danych potrzebnych do uzgodnienia połączenia.</translation>
        </message>
        <message>
            <source>The chain stops at: %1</source>
            <translation>Łańcuch zatrzymuje się na: %1</translation>
        </message>
        <message>
            <source>The connection to your desktop dropped mid-sync.</source>
            <translation>Połączenie z komputerem zerwało się w trakcie synchronizacji.</translation>
        </message>
        <message>
            <source>The desktop answering is not the one this device paired with.</source>
            <translation>Odpowiadający komputer nie jest tym, z którym sparowano to urządzenie.</translation>
        </message>
        <message>
            <source>The encrypted relay is switched off for this device.</source>
            <translation>Szyfrowany przekaźnik jest wyłączony dla tego urządzenia.</translation>
        </message>
        <message>
            <source>The encrypted relay is temporarily unavailable.</source>
            <translation>Szyfrowany przekaźnik jest chwilowo niedostępny.</translation>
        </message>
        <message>
            <source>The encrypted relay refused this device's signature.</source>
            <translation>Szyfrowany przekaźnik odrzucił podpis tego urządzenia.</translation>
        </message>
        <message>
            <source>The last attempt to reach your desktop failed.</source>
            <translation>Ostatnia próba połączenia z komputerem się nie powiodła.</translation>
        </message>
        <message>
            <source>The newest snapshot your desktop published is getting old.</source>
            <translation>Najnowsza migawka opublikowana przez komputer się starzeje.</translation>
        </message>
        <message>
            <source>The newest usage on this device is getting old.</source>
            <translation>Najnowsze dane o użyciu na tym urządzeniu się starzeją.</translation>
        </message>
        <message>
            <source>The other side had a problem</source>
            <translation>Druga strona miała problem</translation>
        </message>
        <message>
            <source>The relay has no snapshot from this desktop yet.</source>
            <translation>Przekaźnik nie ma jeszcze migawki z tego komputera.</translation>
        </message>
        <message>
            <source>The relay is temporarily limiting how often it can be read.</source>
            <translation>Przekaźnik tymczasowo ogranicza częstotliwość odczytów.</translation>
        </message>
        <message>
            <source>The relay snapshot could not be verified or decrypted.</source>
            <translation>Nie udało się zweryfikować ani odszyfrować migawki z przekaźnika.</translation>
        </message>
        <message>
            <source>The saved pairing does not need repairing.</source>
            <translation>Zapisane parowanie nie wymaga naprawy.</translation>
        </message>
        <message>
            <source>The saved pairing is being refused and will not recover on its own.</source>
            <translation>Zapisane parowanie jest odrzucane i samo się nie naprawi.</translation>
        </message>
        <message>
            <source>The saved pairing is incomplete and cannot be used.</source>
            <translation>Zapisane parowanie jest niekompletne i nie można go użyć.</translation>
        </message>
        <message>
            <source>The saved pairing is missing the key it needs, so no request can be made.</source>
            <translation>Zapisanemu parowaniu brakuje potrzebnego klucza, więc nie można wysłać żadnego żądania.</translation>
        </message>
        <message>
            <source>The usage your desktop sent could not be read by this version.</source>
            <translation>Ta wersja nie mogła odczytać danych o użyciu wysłanych przez komputer.</translation>
        </message>
        <message>
            <source>This device has recent usage from your desktop.</source>
            <translation>To urządzenie ma niedawne dane o użyciu z komputera.</translation>
        </message>
        <message>
            <source>This device is still waiting for its first usage update.</source>
            <translation>To urządzenie wciąż czeka na pierwszą aktualizację danych o użyciu.</translation>
        </message>
        <message>
            <source>This device received</source>
            <translation>Odebrane przez to urządzenie</translation>
        </message>
        <message>
            <source>This keeps</source>
            <translation>To zachowa</translation>
        </message>
        <message>
            <source>This removes</source>
            <translation>To usunie</translation>
        </message>
        <message>
            <source>Too many pairing attempts were made in a short time.</source>
            <translation>W krótkim czasie było zbyt wiele prób parowania.</translation>
        </message>
        <message>
            <source>Transport</source>
            <translation>Przesył</translation>
        </message>
        <message>
            <source>Update Corvane on your desktop</source>
            <translation>Zaktualizuj Corvane na komputerze</translation>
        </message>
        <message>
            <source>Usage history</source>
            <translation>Historia użycia</translation>
        </message>
        <message>
            <source>Usage is travelling from your providers to this device without a hitch.</source>
            <translation>Dane o użyciu płyną od dostawców do tego urządzenia bez zakłóceń.</translation>
        </message>
        <message>
            <source>Version mismatch</source>
            <translation>Niezgodność wersji</translation>
        </message>
        <message>
            <source>Wait a moment, then try again</source>
            <translation>Poczekaj chwilę i spróbuj ponownie</translation>
        </message>
        <message>
            <source>Waiting</source>
            <translation>Oczekiwanie</translation>
        </message>
        <message>
            <source>Waiting for your desktop to publish its first snapshot.</source>
            <translation>Oczekiwanie, aż komputer opublikuje pierwszą migawkę.</translation>
        </message>
        <message>
            <source>What you can try</source>
            <translation>Co możesz zrobić</translation>
        </message>
        <message>
            <source>Where the numbers stop</source>
            <translation>Gdzie zatrzymują się dane</translation>
        </message>
        <message>
            <source>Wi-Fi</source>
            <translation>Wi-Fi</translation>
        </message>
        <message>
            <source>Wi-Fi live stream</source>
            <translation>Strumień na żywo przez Wi-Fi</translation>
        </message>
        <message>
            <source>Widget and Live Activity cache</source>
            <translation>Pamięć podręczna widżetów i Live Activity</translation>
        </message>
        <message>
            <source>Working</source>
            <translation>Działa</translation>
        </message>
        <message>
            <source>Your desktop answered with something this version cannot read.</source>
            <translation>Komputer odpowiedział czymś, czego ta wersja nie potrafi odczytać.</translation>
        </message>
        <message>
            <source>Your desktop has not read new provider numbers for a while.</source>
            <translation>Komputer od dłuższego czasu nie odczytał nowych danych od dostawców.</translation>
        </message>
        <message>
            <source>Your desktop is answering and refusing this device's saved identity.</source>
            <translation>Komputer odpowiada, ale odrzuca zapisaną tożsamość tego urządzenia.</translation>
        </message>
        <message>
            <source>Your desktop no longer accepts this device's saved sign-in.</source>
            <translation>Komputer nie akceptuje już zapisanego logowania tego urządzenia.</translation>
        </message>
        <message>
            <source>Your desktop published a recent snapshot.</source>
            <translation>Komputer opublikował niedawną migawkę.</translation>
        </message>
        <message>
            <source>Your desktop read fresh numbers from your providers.</source>
            <translation>Komputer odczytał świeże dane od dostawców.</translation>
        </message>
        <message>
            <source>Your desktop refused this pairing request.</source>
            <translation>Komputer odrzucił to żądanie parowania.</translation>
        </message>
        <message>
            <source>Your saved sign-in was refused. Pairing this device again is the only fix.</source>
            <translation>Zapisane logowanie zostało odrzucone. Jedynym rozwiązaniem jest ponowne sparowanie tego urządzenia.</translation>
        </message>
        <message>
            <source>just now</source>
            <translation>przed chwilą</translation>
        </message>
    </context>
    <context>
        <name>Sections</name>
        <message>
            <source>Data Inventory</source>
            <translation>Inwentarz danych</translation>
        </message>
        <message>
            <source>History</source>
            <translation>Historia</translation>
        </message>
        <message>
            <source>Overview</source>
            <translation>Przegląd</translation>
        </message>
        <message>
            <source>Providers</source>
            <translation>Dostawcy</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>Ustawienia</translation>
        </message>
    </context>
    <context>
        <name>SettingsConnectionSection</name>
        <message>
            <source>Background sync could not be changed. Try again.</source>
            <translation>Nie udało się zmienić synchronizacji w tle. Spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Background sync could not be unmasked. Run “systemctl --user unmask dev.fennory.corvane.publisher.service” (a mask set for all users needs an administrator), then try again.</source>
            <translation>Nie udało się odmaskować synchronizacji w tle. Uruchom „systemctl --user unmask dev.fennory.corvane.publisher.service” (maska ustawiona dla wszystkich użytkowników wymaga administratora), a potem spróbuj ponownie.</translation>
        </message>
        <message>
            <source>Background sync is masked in systemd on this computer, so it cannot start. Unmask it to finish enabling background sync.</source>
            <translation>Synchronizacja w tle jest zamaskowana w systemd na tym komputerze, więc nie może się uruchomić. Odmaskuj ją, aby dokończyć włączanie synchronizacji w tle.</translation>
        </message>
        <message>
            <source>No paired device has connected yet.</source>
            <translation>Żadne sparowane urządzenie jeszcze się nie połączyło.</translation>
        </message>
        <message>
            <source>Paired devices: %1 phone (%2)</source>
            <translation>Sparowane urządzenia: %1 telefon (%2)</translation>
        </message>
        <message>
            <source>Paired devices: %1 phones (%2)</source>
            <translation>Sparowane urządzenia — telefony: %1 (%2)</translation>
        </message>
        <message>
            <source>Part of what this computer tracks is not sent to paired phones yet: it uses a limit window this version of the mobile app does not know. Everything else syncs normally.</source>
            <translation>Część tego, co śledzi ten komputer, nie trafia jeszcze do sparowanych telefonów: używa okna limitu, którego ta wersja aplikacji mobilnej nie zna. Cała reszta synchronizuje się normalnie.</translation>
        </message>
        <message>
            <source>This computer is publishing usage that paired phones cannot read. Update Corvane on this computer and on the phone; if both are already current, this is a fault worth reporting.</source>
            <translation>Ten komputer publikuje dane o użyciu, których sparowane telefony nie potrafią odczytać. Zaktualizuj Corvane na tym komputerze i na telefonie; jeśli obie wersje są aktualne, warto zgłosić ten błąd.</translation>
        </message>
        <message>
            <source>Unmask background sync</source>
            <translation>Odmaskuj synchronizację w tle</translation>
        </message>
        <message>
            <source>last fetch %1</source>
            <translation>ostatnie pobranie: %1</translation>
        </message>
        <message>
            <source>last fetch never</source>
            <translation>ostatnie pobranie: nigdy</translation>
        </message>
    </context>
    <context>
        <name>SettingsDataSection</name>
        <message>
            <source>Cost monitoring shows absolute month-to-date costs only.</source>
            <translation>Monitorowanie kosztów pokazuje tylko bezwzględne koszty od początku miesiąca.</translation>
        </message>
        <message>
            <source>Shows percent-of-budget, budget bars, and budget alerts.</source>
            <translation>Pokazuje procent budżetu, paski budżetu i alerty budżetowe.</translation>
        </message>
    </context>
    <context>
        <name>SettingsFormatting</name>
        <message>
            <source>%1 days ago</source>
            <translation>%1 dn. temu</translation>
        </message>
        <message>
            <source>%1 hours ago</source>
            <translation>%1 godz. temu</translation>
        </message>
        <message>
            <source>%1 min ago</source>
            <translation>%1 min temu</translation>
        </message>
        <message>
            <source>%1 minutes ago</source>
            <translation>%1 min temu</translation>
        </message>
        <message>
            <source>%1 · build %2</source>
            <translation>%1 · kompilacja %2</translation>
        </message>
        <message>
            <source>%1d ago</source>
            <translation>%1 dn. temu</translation>
        </message>
        <message>
            <source>%1h ago</source>
            <translation>%1 godz. temu</translation>
        </message>
        <message>
            <source>1 day ago</source>
            <translation>1 dn. temu</translation>
        </message>
        <message>
            <source>1 hour ago</source>
            <translation>1 godz. temu</translation>
        </message>
        <message>
            <source>1 minute ago</source>
            <translation>1 min temu</translation>
        </message>
        <message>
            <source>just now</source>
            <translation>przed chwilą</translation>
        </message>
    </context>
    <context>
        <name>SettingsGlanceMenuBarCard</name>
        <message>
            <source>API spend total ($)</source>
            <translation>Łączne wydatki API ($)</translation>
        </message>
        <message>
            <source>Budget remaining ($)</source>
            <translation>Pozostały budżet ($)</translation>
        </message>
        <message>
            <source>Currently rotating %1 items every %2s.</source>
            <translation>Obecnie w rotacji: %1, co %2 s.</translation>
        </message>
        <message>
            <source>Days left in month</source>
            <translation>Dni do końca miesiąca</translation>
        </message>
        <message>
            <source>Days until the natural month rolls over.</source>
            <translation>Liczba dni do końca bieżącego miesiąca kalendarzowego.</translation>
        </message>
        <message>
            <source>How much of your budget is still uncommitted this month.</source>
            <translation>Ile budżetu pozostaje jeszcze niewykorzystane w tym miesiącu.</translation>
        </message>
        <message>
            <source>Monthly spend ($)</source>
            <translation>Wydatki miesięczne ($)</translation>
        </message>
        <message>
            <source>Monthly spend (% of budget)</source>
            <translation>Wydatki miesięczne (% budżetu)</translation>
        </message>
        <message>
            <source>Most recently changed window</source>
            <translation>Ostatnio zmienione okno</translation>
        </message>
        <message>
            <source>Pay-as-you-go API spend MTD only (subscriptions excluded).</source>
            <translation>Tylko wydatki API rozliczane za użycie od początku miesiąca (bez subskrypcji).</translation>
        </message>
        <message>
            <source>Same total, expressed as percent of your monthly budget.</source>
            <translation>Ta sama suma wyrażona jako procent miesięcznego budżetu.</translation>
        </message>
        <message>
            <source>Show a window or enable a chip to see rotation in the tray.</source>
            <translation>Pokaż okno lub włącz etykietę, aby zobaczyć rotację w zasobniku.</translation>
        </message>
        <message>
            <source>Subscriptions total ($)</source>
            <translation>Łącznie subskrypcje ($)</translation>
        </message>
        <message>
            <source>Sum of all enabled subscription monthly fees.</source>
            <translation>Suma miesięcznych opłat za wszystkie włączone subskrypcje.</translation>
        </message>
        <message>
            <source>The tray icon shows a coloured dot for each window; the whole label is in the icon's tooltip.</source>
            <translation>Ikona w zasobniku pokazuje kolorową kropkę dla każdego okna; całą etykietę pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>The tray icon shows the first figure in its colour; the whole label is in the icon's tooltip.</source>
            <translation>Ikona w zasobniku pokazuje pierwszą wartość w jej kolorze; całą etykietę pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>The tray icon shows the provider's symbol and the first figure; the whole label is in the icon's tooltip.</source>
            <translation>Ikona w zasobniku pokazuje symbol dostawcy i pierwszą wartość; całą etykietę pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>This desktop's tray shows an icon only, with no room for words: the dots and the first figure, as for the short label. The long label is in the icon's tooltip.</source>
            <translation>Zasobnik tego pulpitu pokazuje tylko ikonę, bez miejsca na słowa: kropki i pierwszą wartość, jak przy krótkiej etykiecie. Długą etykietę pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>This desktop's tray shows an icon only: the dots and the first figure. The short label is in the icon's tooltip.</source>
            <translation>Zasobnik tego pulpitu pokazuje tylko ikonę: kropki i pierwszą wartość. Krótką etykietę pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>This desktop's tray shows an icon only: the dots and the first figure. The template's text is in the icon's tooltip.</source>
            <translation>Zasobnik tego pulpitu pokazuje tylko ikonę: kropki i pierwszą wartość. Tekst szablonu pokazuje podpowiedź ikony.</translation>
        </message>
        <message>
            <source>Total monthly AI spend in dollars across every enabled provider.</source>
            <translation>Łączne miesięczne wydatki na AI w dolarach u wszystkich włączonych dostawców.</translation>
        </message>
        <message>
            <source>Whichever subscription window had the biggest delta since the previous refresh.</source>
            <translation>Okno subskrypcji, które najbardziej zmieniło się od poprzedniego odświeżenia.</translation>
        </message>
    </context>
    <context>
        <name>SettingsKit</name>
        <message>
            <source>%1, %2</source>
            <translation>%1, %2</translation>
        </message>
        <message>
            <source>Applies after refresh</source>
            <translation>Obowiązuje po odświeżeniu</translation>
        </message>
        <message>
            <source>Decrease</source>
            <translation>Zmniejsz</translation>
        </message>
        <message>
            <source>Decrease %1</source>
            <translation>Zmniejsz: %1</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Increase</source>
            <translation>Zwiększ</translation>
        </message>
        <message>
            <source>Increase %1</source>
            <translation>Zwiększ: %1</translation>
        </message>
        <message>
            <source>Opens a list of choices</source>
            <translation>Otwiera listę opcji</translation>
        </message>
        <message>
            <source>Reset to default</source>
            <translation>Przywróć domyślne</translation>
        </message>
        <message>
            <source>Reset to default: %1</source>
            <translation>Przywróć domyślne: %1</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>Wybierz</translation>
        </message>
    </context>
    <context>
        <name>SettingsScreen</name>
        <message>
            <source>API spend total ($)</source>
            <translation>Łączne wydatki API ($)</translation>
        </message>
        <message>
            <source>Accent color</source>
            <translation>Kolor akcentu</translation>
        </message>
        <message>
            <source>Additional metrics in rotation</source>
            <translation>Dodatkowe wskaźniki w rotacji</translation>
        </message>
        <message>
            <source>Affects the colored dot in every tray format. Monochrome is good for users who find the traffic-light noisy.</source>
            <translation>Dotyczy kolorowej kropki w każdym formacie zasobnika. Wersja jednobarwna przyda się osobom, którym sygnalizacja świetlna przeszkadza.</translation>
        </message>
        <message>
            <source>Auto-switch when any window &gt; threshold</source>
            <translation>Przełączaj automatycznie, gdy któreś okno przekroczy próg</translation>
        </message>
        <message>
            <source>Budget monitoring</source>
            <translation>Monitorowanie budżetu</translation>
        </message>
        <message>
            <source>Budget remaining ($)</source>
            <translation>Pozostały budżet ($)</translation>
        </message>
        <message>
            <source>Color theme</source>
            <translation>Motyw kolorów</translation>
        </message>
        <message>
            <source>Color thresholds</source>
            <translation>Progi kolorów</translation>
        </message>
        <message>
            <source>Compact dots mode</source>
            <translation>Tryb kompaktowych kropek</translation>
        </message>
        <message>
            <source>Custom template</source>
            <translation>Własny szablon</translation>
        </message>
        <message>
            <source>Cycling: rotate between pinned windows + chips</source>
            <translation>Rotacja: przełączaj przypięte okna i wskaźniki</translation>
        </message>
        <message>
            <source>Days left in month</source>
            <translation>Dni do końca miesiąca</translation>
        </message>
        <message>
            <source>Dot only</source>
            <translation>Tylko kropka</translation>
        </message>
        <message>
            <source>Encrypted off-LAN relay</source>
            <translation>Szyfrowany przekaźnik poza siecią lokalną</translation>
        </message>
        <message>
            <source>Faster refresh</source>
            <translation>Szybsze odświeżanie</translation>
        </message>
        <message>
            <source>Faster refresh polls the claude.ai and Codex session-based connectors more often, which can slightly raise the risk of being logged out or rate-limited. Official API-key providers (Anthropic Admin, OpenAI, OpenRouter) aren't affected.</source>
            <translation>Szybsze odświeżanie częściej odpytuje łączniki claude.ai i Codex oparte na sesji, co może nieco zwiększyć ryzyko wylogowania lub ograniczenia liczby zapytań. Nie dotyczy to oficjalnych dostawców z kluczem API (Anthropic Admin, OpenAI, OpenRouter).</translation>
        </message>
        <message>
            <source>Format</source>
            <translation>Format</translation>
        </message>
        <message>
            <source>Got it</source>
            <translation>Rozumiem</translation>
        </message>
        <message>
            <source>Green until</source>
            <translation>Zielony do</translation>
        </message>
        <message>
            <source>Hidden providers never appear in the tray or its popup, regardless of pinning.</source>
            <translation>Ukryci dostawcy nigdy nie pojawiają się w zasobniku ani w jego okienku, niezależnie od przypięcia.</translation>
        </message>
        <message>
            <source>How often Corvane pulls fresh data. API providers refresh only when their cached snapshot is older than this interval.</source>
            <translation>Jak często Corvane pobiera świeże dane. Dostawcy API odświeżają się tylko wtedy, gdy ich zapisana migawka jest starsza niż ten odstęp.</translation>
        </message>
        <message>
            <source>Interval</source>
            <translation>Interwał</translation>
        </message>
        <message>
            <source>Keep sending new usage to paired phones while this computer is awake and you are signed in. Starts within a minute after quitting and at login. An asleep or powered-off computer cannot publish new data.</source>
            <translation>Wysyłaj nowe dane o użyciu do sparowanych telefonów, gdy ten komputer nie śpi i jesteś zalogowany. Zaczyna działać w ciągu minuty od zamknięcia programu i po zalogowaniu. Uśpiony lub wyłączony komputer nie może publikować nowych danych.</translation>
        </message>
        <message>
            <source>Long label</source>
            <translation>Długa etykieta</translation>
        </message>
        <message>
            <source>Monochrome</source>
            <translation>Jednobarwny</translation>
        </message>
        <message>
            <source>Monthly spend ($)</source>
            <translation>Wydatki miesięczne ($)</translation>
        </message>
        <message>
            <source>Monthly spend (% of budget)</source>
            <translation>Wydatki miesięczne (% budżetu)</translation>
        </message>
        <message>
            <source>Monthly target</source>
            <translation>Cel miesięczny</translation>
        </message>
        <message>
            <source>Most recently changed window</source>
            <translation>Ostatnio zmienione okno</translation>
        </message>
        <message>
            <source>On by default and the only off-LAN sync route. Turn this off for LAN-only sync. When on, the server receives an encrypted snapshot that Corvane cannot read, plus the account identifier and desktop fingerprint needed to route it. Paired mobile devices may also register a push token for generic refresh wake-ups.</source>
            <translation>Domyślnie włączony i jedyna droga synchronizacji poza siecią lokalną. Wyłącz, aby synchronizować tylko w sieci lokalnej. Gdy jest włączony, serwer otrzymuje zaszyfrowaną migawkę, której Corvane nie może odczytać, oraz identyfikator konta i odcisk komputera potrzebne do jej doręczenia. Sparowane urządzenia mobilne mogą też zarejestrować token powiadomień push do ogólnych wybudzeń w celu odświeżenia.</translation>
        </message>
        <message>
            <source>On this computer</source>
            <translation>Na tym komputerze</translation>
        </message>
        <message>
            <source>Orange until</source>
            <translation>Pomarańczowy do</translation>
        </message>
        <message>
            <source>Paired devices</source>
            <translation>Sparowane urządzenia</translation>
        </message>
        <message>
            <source>Percent only</source>
            <translation>Tylko procent</translation>
        </message>
        <message>
            <source>Placeholders: ${slug}, ${pct}, ${current}, ${limit}, ${remaining}, ${window}, ${days_left}</source>
            <translation>Symbole zastępcze: ${slug}, ${pct}, ${current}, ${limit}, ${remaining}, ${window}, ${days_left}</translation>
        </message>
        <message>
            <source>Privacy &amp; visibility</source>
            <translation>Prywatność i widoczność</translation>
        </message>
        <message>
            <source>Refresh interval</source>
            <translation>Interwał odświeżania</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>Wybierz</translation>
        </message>
        <message>
            <source>Short label</source>
            <translation>Krótka etykieta</translation>
        </message>
        <message>
            <source>Show up to 5 colored dots — one per pinned window — instead of any text. Only active when at least one window is pinned.</source>
            <translation>Pokazuj do 5 kolorowych kropek — po jednej na przypięte okno — zamiast tekstu. Działa tylko, gdy przypięte jest co najmniej jedno okno.</translation>
        </message>
        <message>
            <source>Subscriptions total ($)</source>
            <translation>Łącznie subskrypcje ($)</translation>
        </message>
        <message>
            <source>Symbol + percent</source>
            <translation>Symbol + procent</translation>
        </message>
        <message>
            <source>Sync after quitting Corvane</source>
            <translation>Synchronizuj po zamknięciu Corvane</translation>
        </message>
        <message>
            <source>The tray shows the first three visible windows.</source>
            <translation>Zasobnik pokazuje pierwsze trzy widoczne okna.</translation>
        </message>
        <message>
            <source>These chips appear alongside the visible windows in the rotating tray label.</source>
            <translation>Te etykiety pojawiają się obok widocznych okien w rotacji etykiety w zasobniku.</translation>
        </message>
        <message>
            <source>These controls affect only the tray on this computer.</source>
            <translation>Te ustawienia dotyczą tylko zasobnika na tym komputerze.</translation>
        </message>
        <message>
            <source>This computer is the source of truth for budget vs cost mode. Paired phones mirror this setting as read-only data.</source>
            <translation>Ten komputer decyduje o trybie budżetu lub kosztów. Sparowane telefony odzwierciedlają to ustawienie tylko do odczytu.</translation>
        </message>
        <message>
            <source>This desktop shows no tray right now. These settings take effect once a tray appears; until then closing Corvane's window quits it.</source>
            <translation>Ten pulpit nie ma teraz zasobnika systemowego. Te ustawienia zadziałają, gdy zasobnik się pojawi; do tego czasu zamknięcie okna Corvane kończy jego działanie.</translation>
        </message>
        <message>
            <source>Threshold</source>
            <translation>Próg</translation>
        </message>
        <message>
            <source>Traffic light (green / orange / red)</source>
            <translation>Sygnalizacja świetlna (zielony / pomarańczowy / czerwony)</translation>
        </message>
        <message>
            <source>Tray display</source>
            <translation>Wyświetlanie w zasobniku</translation>
        </message>
        <message>
            <source>USD / month</source>
            <translation>USD / miesiąc</translation>
        </message>
        <message>
            <source>Used with the toggle above on this computer, in desktop widgets, and in the mirrored snapshots sent to paired phones. Subscriptions are fixed monthly costs; API spend uses provider cost data.</source>
            <translation>Używany z przełącznikiem powyżej na tym komputerze, w widżetach pulpitu i w migawkach wysyłanych do sparowanych telefonów. Subskrypcje to stałe koszty miesięczne; wydatki API pochodzą z danych kosztowych dostawców.</translation>
        </message>
        <message>
            <source>Visible providers</source>
            <translation>Widoczni dostawcy</translation>
        </message>
        <message>
            <source>Visible windows and order</source>
            <translation>Widoczne okna i kolejność</translation>
        </message>
        <message>
            <source>Visible windows and order in the tray</source>
            <translation>Widoczne okna i kolejność w zasobniku</translation>
        </message>
        <message>
            <source>When any subscription window crosses the threshold, the tray temporarily shows that window instead of your default choice.</source>
            <translation>Gdy któreś okno subskrypcji przekroczy próg, zasobnik tymczasowo pokazuje to okno zamiast Twojego domyślnego wyboru.</translation>
        </message>
        <message>
            <source>e.g. ${slug} ${pct}%</source>
            <translation>np. ${slug} ${pct}%</translation>
        </message>
    </context>
    <context>
        <name>SettingsSections</name>
        <message>
            <source>Alerts &amp; digests</source>
            <translation>Alerty i podsumowania</translation>
        </message>
        <message>
            <source>Alerts, categories, quiet hours</source>
            <translation>Alerty, kategorie, godziny ciszy</translation>
        </message>
        <message>
            <source>Appearance &amp; layout</source>
            <translation>Wygląd i układ</translation>
        </message>
        <message>
            <source>Connection &amp; source</source>
            <translation>Połączenie i źródło</translation>
        </message>
        <message>
            <source>Data, history &amp; refresh</source>
            <translation>Dane, historia i odświeżanie</translation>
        </message>
        <message>
            <source>Diagnostics &amp; about</source>
            <translation>Diagnostyka i informacje</translation>
        </message>
        <message>
            <source>Glance surfaces</source>
            <translation>Podglądy</translation>
        </message>
        <message>
            <source>Overview layout, density, hide costs</source>
            <translation>Układ przeglądu, gęstość, ukrywanie kosztów</translation>
        </message>
        <message>
            <source>Pairing, sharing, trusted devices</source>
            <translation>Parowanie, udostępnianie, zaufane urządzenia</translation>
        </message>
        <message>
            <source>Privacy</source>
            <translation>Prywatność</translation>
        </message>
        <message>
            <source>Refresh cadence, budgets, mirrored state</source>
            <translation>Częstotliwość odświeżania, budżety, stan lustrzany</translation>
        </message>
        <message>
            <source>Tray and desktop widgets</source>
            <translation>Zasobnik i widżety pulpitu</translation>
        </message>
        <message>
            <source>Version, diagnostics, support</source>
            <translation>Wersja, diagnostyka, pomoc</translation>
        </message>
        <message>
            <source>What's hidden on each surface</source>
            <translation>Co jest ukryte na każdej powierzchni</translation>
        </message>
    </context>
    <context>
        <name>ShortWindowLabels</name>
        <message>
            <source>%1 %2</source>
            <translation>%1 %2</translation>
        </message>
    </context>
    <context>
        <name>SpendEntries</name>
        <message>
            <source>Awaiting refresh</source>
            <translation>Czeka na odświeżenie</translation>
        </message>
    </context>
    <context>
        <name>SpendWidgetView</name>
        <message>
            <source>%1 MTD</source>
            <translation>%1 w tym mies.</translation>
        </message>
        <message>
            <source>%1 over</source>
            <translation>+%1</translation>
        </message>
        <message>
            <source>%1 used</source>
            <translation>użyto %1</translation>
        </message>
        <message>
            <source>%1, %2</source>
            <translation>%1, %2</translation>
        </message>
        <message>
            <source>%1, %2, %3</source>
            <translation>%1, %2, %3</translation>
        </message>
        <message>
            <source>%1, pace %2</source>
            <translation>%1, tempo %2</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message numerus="yes">
            <source>%n days left</source>
            <translation>
                <numerusform>został %n dzień</numerusform>
                <numerusform>zostały %n dni</numerusform>
                <numerusform>zostało %n dni</numerusform>
            </translation>
        </message>
        <message>
            <source>(price not set)</source>
            <translation>(cena nieustawiona)</translation>
        </message>
        <message>
            <source>1 day left</source>
            <translation>został 1 dzień</translation>
        </message>
        <message>
            <source>API %1 · Subscriptions %2/mo</source>
            <translation>API %1 · Subskrypcje %2/mies.</translation>
        </message>
        <message>
            <source>Budget</source>
            <translation>Budżet</translation>
        </message>
        <message>
            <source>Click to view</source>
            <translation>Kliknij, aby zobaczyć</translation>
        </message>
        <message>
            <source>Corvane</source>
            <translation>Corvane</translation>
        </message>
        <message>
            <source>Costs</source>
            <translation>Koszty</translation>
        </message>
        <message>
            <source>Month %1</source>
            <translation>Miesiąc: %1</translation>
        </message>
        <message>
            <source>No data yet</source>
            <translation>Brak danych</translation>
        </message>
        <message>
            <source>No windows chosen — choose them in Corvane</source>
            <translation>Nie wybrano okien — wybierz je w Corvane</translation>
        </message>
        <message>
            <source>Nothing to show — switch on or connect a provider in Corvane</source>
            <translation>Nic do pokazania — włącz lub podłącz dostawcę w Corvane</translation>
        </message>
        <message>
            <source>Open Corvane</source>
            <translation>Otwórz Corvane</translation>
        </message>
        <message>
            <source>Open Corvane to connect</source>
            <translation>Otwórz Corvane, aby połączyć</translation>
        </message>
        <message>
            <source>Privacy mode is on</source>
            <translation>Tryb prywatności jest włączony</translation>
        </message>
        <message>
            <source>Resets %1</source>
            <translation>Reset %1</translation>
        </message>
        <message>
            <source>Top providers</source>
            <translation>Najdrożsi dostawcy</translation>
        </message>
        <message>
            <source>Usage</source>
            <translation>Użycie</translation>
        </message>
        <message>
            <source>last day</source>
            <translation>ostatni dzień</translation>
        </message>
        <message>
            <source>no cost</source>
            <translation>bez kosztów</translation>
        </message>
        <message>
            <source>no reading</source>
            <translation>brak odczytu</translation>
        </message>
        <message>
            <source>of %1 budget</source>
            <translation>z budżetu %1</translation>
        </message>
        <message>
            <source>of %1 budget · %2</source>
            <translation>z budżetu %1 · %2</translation>
        </message>
        <message>
            <source>of %1 monthly budget · %2</source>
            <translation>z miesięcznego budżetu %1 · %2</translation>
        </message>
    </context>
    <context>
        <name>StatisticsSummary</name>
        <message>
            <source>%1 /mo</source>
            <translation>%1 / mies.</translation>
        </message>
        <message>
            <source>%1 of %2 cap</source>
            <translation>%1 z limitu %2</translation>
        </message>
        <message numerus="yes">
            <source>%n windows · %1 need attention</source>
            <translation>
                <numerusform>%n okno · wymaga uwagi: %1</numerusform>
                <numerusform>%n okna · wymaga uwagi: %1</numerusform>
                <numerusform>%n okien · wymaga uwagi: %1</numerusform>
            </translation>
        </message>
        <message numerus="yes">
            <source>%n windows · all normal</source>
            <translation>
                <numerusform>%n okno · wszystko w normie</numerusform>
                <numerusform>%n okna · wszystko w normie</numerusform>
                <numerusform>%n okien · wszystko w normie</numerusform>
            </translation>
        </message>
        <message>
            <source>Daily average</source>
            <translation>Średnio dziennie</translation>
        </message>
        <message>
            <source>Extra usage</source>
            <translation>Dodatkowe użycie</translation>
        </message>
        <message>
            <source>No windows</source>
            <translation>Brak okien</translation>
        </message>
        <message>
            <source>Plan cost</source>
            <translation>Koszt planu</translation>
        </message>
        <message>
            <source>Projected month</source>
            <translation>Prognoza na miesiąc</translation>
        </message>
        <message>
            <source>Spend so far</source>
            <translation>Wydano do tej pory</translation>
        </message>
        <message>
            <source>Unavailable</source>
            <translation>Niedostępne</translation>
        </message>
    </context>
    <context>
        <name>StoredFileResets</name>
        <message>
            <source>%1 Nothing was deleted: the unreadable file is kept as %2.</source>
            <translation>%1 Nic nie zostało usunięte: nieczytelny plik jest zachowany jako %2.</translation>
        </message>
        <message>
            <source>%1 The file %2 could not be moved aside and was left as it is.</source>
            <translation>%1 Pliku %2 nie udało się odłożyć na bok i pozostał bez zmian.</translation>
        </message>
        <message>
            <source>A file Corvane keeps could not be read</source>
            <translation>Nie udało się odczytać pliku przechowywanego przez Corvane</translation>
        </message>
        <message>
            <source>Alert delivery is off and quiet hours and the daily limit are back to their defaults: turn alerts on again in Settings.</source>
            <translation>Dostarczanie alertów jest wyłączone, a godziny ciszy i dzienny limit wróciły do wartości domyślnych: włącz alerty ponownie w Ustawieniach.</translation>
        </message>
        <message>
            <source>Burn rates, forecasts and charts start again from the next readings.</source>
            <translation>Tempo zużycia, prognozy i wykresy zaczynają się od nowa od kolejnych odczytów.</translation>
        </message>
        <message>
            <source>Corvane started again from the built-in provider list: your monthly budget and provider choices are back to their defaults.</source>
            <translation>Corvane zaczął od nowa od wbudowanej listy dostawców: miesięczny budżet i wybór dostawców wróciły do wartości domyślnych.</translation>
        </message>
        <message>
            <source>It starts again empty.</source>
            <translation>Zaczyna od nowa jako pusty.</translation>
        </message>
        <message>
            <source>The daily history starts again from what the usage history still holds.</source>
            <translation>Dzienna historia zaczyna się od nowa od tego, co wciąż zawiera historia użycia.</translation>
        </message>
        <message>
            <source>The history charts start again from the next update.</source>
            <translation>Wykresy historii zaczną się od nowa od następnej aktualizacji.</translation>
        </message>
        <message>
            <source>These settings are back to their defaults.</source>
            <translation>Te ustawienia wróciły do wartości domyślnych.</translation>
        </message>
        <message>
            <source>Your alert settings could not be read</source>
            <translation>Nie udało się odczytać Twoich ustawień alertów</translation>
        </message>
        <message>
            <source>Your daily usage history could not be read</source>
            <translation>Nie udało się odczytać Twojej dziennej historii użycia</translation>
        </message>
        <message>
            <source>Your providers and budget could not be read</source>
            <translation>Nie udało się odczytać Twoich dostawców i budżetu</translation>
        </message>
        <message>
            <source>Your recent usage readings could not be read</source>
            <translation>Nie udało się odczytać Twoich ostatnich odczytów użycia</translation>
        </message>
        <message>
            <source>Your settings could not be read</source>
            <translation>Nie udało się odczytać Twoich ustawień</translation>
        </message>
        <message>
            <source>Your usage history could not be read</source>
            <translation>Nie udało się odczytać historii użycia</translation>
        </message>
    </context>
    <context>
        <name>SyncDaemonController</name>
        <message>
            <source>Local discovery could not start.</source>
            <translation>Nie udało się uruchomić wykrywania w sieci lokalnej.</translation>
        </message>
        <message>
            <source>Sharing could not start.</source>
            <translation>Nie udało się uruchomić udostępniania.</translation>
        </message>
        <message>
            <source>Sync daemon failed to start (%1).</source>
            <translation>Nie udało się uruchomić usługi synchronizacji (%1).</translation>
        </message>
    </context>
    <context>
        <name>SyncHostNames</name>
        <message>
            <source>Mirrored</source>
            <translation>Kopia lustrzana</translation>
        </message>
        <message>
            <source>This device</source>
            <translation>To urządzenie</translation>
        </message>
        <message>
            <source>from %1</source>
            <translation>z urządzenia %1</translation>
        </message>
        <message>
            <source>from %1 · 1 of %2</source>
            <translation>z urządzenia %1 · 1 z %2</translation>
        </message>
    </context>
    <context>
        <name>SyncSharePanel</name>
        <message>
            <source>%1 d ago</source>
            <translation>%1 dn. temu</translation>
        </message>
        <message>
            <source>%1 h ago</source>
            <translation>%1 godz. temu</translation>
        </message>
        <message>
            <source>%1 min ago</source>
            <translation>%1 min temu</translation>
        </message>
        <message>
            <source>%1 s ago</source>
            <translation>%1 s temu</translation>
        </message>
        <message>
            <source>A phone could not be paired: the desktop could not save its session (%1)</source>
            <translation>Nie udało się sparować telefonu: komputer nie mógł zapisać jego sesji (%1)</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Desktop sharing is not running</source>
            <translation>Udostępnianie z komputera nie działa</translation>
        </message>
        <message>
            <source>Expired %1</source>
            <translation>Wygasł %1</translation>
        </message>
        <message>
            <source>Expires %1</source>
            <translation>Wygasa %1</translation>
        </message>
        <message>
            <source>Fingerprint</source>
            <translation>Odcisk certyfikatu</translation>
        </message>
        <message>
            <source>If this keeps happening, open Diagnostics log from Settings → Privacy &amp; visibility.</source>
            <translation>Jeśli to się powtarza, otwórz Dziennik diagnostyczny w Ustawienia → Prywatność i widoczność.</translation>
        </message>
        <message>
            <source>Manual PIN</source>
            <translation>PIN do ręcznego wpisania</translation>
        </message>
        <message>
            <source>Previously paired devices will need to pair again.</source>
            <translation>Sparowane wcześniej urządzenia trzeba będzie sparować ponownie.</translation>
        </message>
        <message>
            <source>Refresh PIN</source>
            <translation>Odśwież PIN</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Resetuj</translation>
        </message>
        <message>
            <source>Reset pairing code</source>
            <translation>Zresetuj kod parowania</translation>
        </message>
        <message>
            <source>Reset pairing code?</source>
            <translation>Zresetować kod parowania?</translation>
        </message>
        <message>
            <source>Restart sharing</source>
            <translation>Uruchom ponownie udostępnianie</translation>
        </message>
        <message>
            <source>Restart sharing, then pair from Corvane on your phone while both devices are on the same Wi-Fi network.</source>
            <translation>Uruchom ponownie udostępnianie, a potem sparuj w Corvane na telefonie, gdy oba urządzenia są w tej samej sieci Wi-Fi.</translation>
        </message>
        <message>
            <source>Scan from Corvane on a mobile device (Settings → Pair with desktop). Stay on the same Wi-Fi network.</source>
            <translation>Zeskanuj w Corvane na urządzeniu mobilnym (Ustawienia → Sparuj z komputerem). Pozostań w tej samej sieci Wi-Fi.</translation>
        </message>
        <message>
            <source>Share with mobile devices</source>
            <translation>Udostępnianie na urządzenia mobilne</translation>
        </message>
        <message>
            <source>Sharing could not start: %1</source>
            <translation>Nie udało się uruchomić udostępniania: %1</translation>
        </message>
        <message>
            <source>Someone on this network is trying PINs; pairing by PIN is paused for %1 min</source>
            <translation>Ktoś w tej sieci próbuje odgadnąć PIN; parowanie PIN-em jest wstrzymane na %1 min</translation>
        </message>
        <message>
            <source>Starting local discovery…</source>
            <translation>Uruchamianie wykrywania w sieci lokalnej…</translation>
        </message>
        <message>
            <source>Try Again</source>
            <translation>Spróbuj ponownie</translation>
        </message>
        <message>
            <source>in %1 d</source>
            <translation>za %1 dn.</translation>
        </message>
        <message>
            <source>in %1 h</source>
            <translation>za %1 godz.</translation>
        </message>
        <message>
            <source>in %1 min</source>
            <translation>za %1 min</translation>
        </message>
        <message>
            <source>in %1 s</source>
            <translation>za %1 s</translation>
        </message>
        <message>
            <source>now</source>
            <translation>teraz</translation>
        </message>
    </context>
    <context>
        <name>SyncStatusMessage</name>
        <message>
            <source>%1 stopped accepting the saved sign-in. Reconnect %1 in Corvane's Providers.</source>
            <translation>%1 przestaje akceptować zapisane logowanie. Połącz ponownie %1 w sekcji Dostawcy w Corvane.</translation>
        </message>
        <message>
            <source>Corvane on your desktop sent usage this iPhone could not read. Update Corvane on your desktop if it is the older one, then refresh here.</source>
            <translation>Corvane na Twoim komputerze wysłał dane o użyciu, których ten iPhone nie mógł odczytać. Jeśli to starsza wersja, zaktualizuj Corvane na komputerze, a potem odśwież tutaj.</translation>
        </message>
    </context>
    <context>
        <name>TodayAttentionKind</name>
        <message>
            <source>Banked reset expiring</source>
            <translation>Zachowany reset wkrótce wygaśnie</translation>
        </message>
        <message>
            <source>Close to the limit</source>
            <translation>Blisko limitu</translation>
        </message>
        <message>
            <source>Data is older than the refresh interval</source>
            <translation>Dane są starsze niż interwał odświeżania</translation>
        </message>
        <message>
            <source>Desktop update required</source>
            <translation>Wymagana aktualizacja Corvane na komputerze</translation>
        </message>
        <message>
            <source>Limit reached</source>
            <translation>Limit osiągnięty</translation>
        </message>
        <message>
            <source>No reading yet</source>
            <translation>Brak odczytu</translation>
        </message>
        <message>
            <source>Refresh failed</source>
            <translation>Odświeżanie nie powiodło się</translation>
        </message>
        <message>
            <source>Sign-in expired</source>
            <translation>Logowanie wygasło</translation>
        </message>
    </context>
    <context>
        <name>TodayCards</name>
        <message>
            <source>%1% left</source>
            <translation>Zostało %1%</translation>
        </message>
        <message>
            <source>Affects: %1</source>
            <translation>Dotyczy: %1</translation>
        </message>
        <message>
            <source>Expires %1</source>
            <translation>Wygasa %1</translation>
        </message>
        <message>
            <source>Keyring waiting to be unlocked</source>
            <translation>Pęk kluczy czeka na odblokowanie</translation>
        </message>
        <message>
            <source>Last read %1</source>
            <translation>Ostatni odczyt %1</translation>
        </message>
        <message>
            <source>Not reported</source>
            <translation>Nie podano</translation>
        </message>
        <message>
            <source>Resets %1</source>
            <translation>Reset %1</translation>
        </message>
        <message>
            <source>The provider did not answer the last refresh.</source>
            <translation>Dostawca nie odpowiedział przy ostatnim odświeżaniu.</translation>
        </message>
        <message>
            <source>Your paired desktop</source>
            <translation>Twój sparowany komputer</translation>
        </message>
        <message>
            <source>last known good</source>
            <translation>ostatni poprawny odczyt</translation>
        </message>
        <message>
            <source>never read</source>
            <translation>nigdy nie odczytano</translation>
        </message>
        <message>
            <source>reset time not reported</source>
            <translation>nie podano czasu resetu</translation>
        </message>
    </context>
    <context>
        <name>TodayScreen</name>
        <message>
            <source>%1 · %2</source>
            <translation>%1 · %2</translation>
        </message>
        <message>
            <source>Usage changed</source>
            <translation>Zmiana użycia</translation>
        </message>
        <message>
            <source>Window reset</source>
            <translation>Reset okna</translation>
        </message>
        <message>
            <source>no reading</source>
            <translation>brak odczytu</translation>
        </message>
        <message>
            <source>now %1%</source>
            <translation>teraz %1%</translation>
        </message>
    </context>
    <context>
        <name>TodaySectionID</name>
        <message>
            <source>All providers</source>
            <translation>Wszyscy dostawcy</translation>
        </message>
        <message>
            <source>Available now</source>
            <translation>Dostępne teraz</translation>
        </message>
        <message>
            <source>Needs attention</source>
            <translation>Wymaga uwagi</translation>
        </message>
        <message>
            <source>Quota Wallet</source>
            <translation>Portfel limitów</translation>
        </message>
        <message>
            <source>Recently changed</source>
            <translation>Ostatnio zmienione</translation>
        </message>
        <message>
            <source>Spend this month</source>
            <translation>Wydatki w tym miesiącu</translation>
        </message>
    </context>
    <context>
        <name>WidgetEditorDialog</name>
        <message>
            <source>%1 (legacy, soon)</source>
            <translation>%1 (starszy, wkrótce)</translation>
        </message>
        <message>
            <source>%1 (soon)</source>
            <translation>%1 (wkrótce)</translation>
        </message>
        <message>
            <source>3h session</source>
            <translation>Sesja 3 h</translation>
        </message>
        <message>
            <source>5h session</source>
            <translation>Sesja 5 h</translation>
        </message>
        <message>
            <source>A widget lists up to %1 providers: untick one to pick another.</source>
            <translation>Widżet pokazuje najwyżej %1 dostawców: odznacz jednego, aby wybrać innego.</translation>
        </message>
        <message>
            <source>API spend</source>
            <translation>Wydatki API</translation>
        </message>
        <message>
            <source>All models week</source>
            <translation>Tydzień wszystkich modeli</translation>
        </message>
        <message>
            <source>Amount</source>
            <translation>Kwota</translation>
        </message>
        <message>
            <source>Auto</source>
            <translation>Automatycznie</translation>
        </message>
        <message>
            <source>Budget/Costs</source>
            <translation>Budżet/koszty</translation>
        </message>
        <message>
            <source>Choose…</source>
            <translation>Wybierz…</translation>
        </message>
        <message>
            <source>Claude Design week</source>
            <translation>Tydzień Claude Design</translation>
        </message>
        <message>
            <source>Combined cost</source>
            <translation>Łączny koszt</translation>
        </message>
        <message>
            <source>Compact</source>
            <translation>Zwarty</translation>
        </message>
        <message>
            <source>Custom windows</source>
            <translation>Własne okna</translation>
        </message>
        <message>
            <source>Customize windows</source>
            <translation>Dostosuj okna</translation>
        </message>
        <message>
            <source>Daily</source>
            <translation>Dzienne</translation>
        </message>
        <message>
            <source>Dollars</source>
            <translation>Dolary</translation>
        </message>
        <message>
            <source>Dollars and percent</source>
            <translation>Dolary i procent</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Edit Widget</source>
            <translation>Edytuj widżet</translation>
        </message>
        <message>
            <source>Gauge</source>
            <translation>Wskaźnik</translation>
        </message>
        <message>
            <source>Last refresh</source>
            <translation>Ostatnie odświeżenie</translation>
        </message>
        <message>
            <source>Layout</source>
            <translation>Układ</translation>
        </message>
        <message>
            <source>Monochrome</source>
            <translation>Jednobarwny</translation>
        </message>
        <message>
            <source>Monthly</source>
            <translation>Miesięczne</translation>
        </message>
        <message>
            <source>None</source>
            <translation>Brak</translation>
        </message>
        <message>
            <source>Open on click</source>
            <translation>Po kliknięciu otwórz</translation>
        </message>
        <message>
            <source>Opus week</source>
            <translation>Tydzień Opus</translation>
        </message>
        <message>
            <source>Overview</source>
            <translation>Przegląd</translation>
        </message>
        <message>
            <source>Percent</source>
            <translation>Procent</translation>
        </message>
        <message>
            <source>Pick the exact usage windows to show (up to 6).</source>
            <translation>Wybierz dokładnie, które okna użycia pokazać (najwyżej 6).</translation>
        </message>
        <message>
            <source>Pick the providers to show together (up to 5).</source>
            <translation>Wybierz dostawców pokazywanych razem (najwyżej 5).</translation>
        </message>
        <message>
            <source>Pick what this Corvane widget shows. Window selection, privacy, refresh, and global appearance live in Corvane Settings.</source>
            <translation>Wybierz, co pokazuje ten widżet Corvane. Wybór okien, prywatność, odświeżanie i ogólny wygląd są w Ustawieniach Corvane.</translation>
        </message>
        <message>
            <source>Provider (for Provider window)</source>
            <translation>Dostawca (dla okna dostawcy)</translation>
        </message>
        <message>
            <source>Provider detail</source>
            <translation>Szczegóły dostawcy</translation>
        </message>
        <message>
            <source>Provider to open</source>
            <translation>Dostawca do otwarcia</translation>
        </message>
        <message>
            <source>Providers</source>
            <translation>Dostawcy</translation>
        </message>
        <message>
            <source>Providers (for Provider list)</source>
            <translation>Dostawcy (dla listy dostawców)</translation>
        </message>
        <message>
            <source>Relaxed</source>
            <translation>Swobodny</translation>
        </message>
        <message>
            <source>Row metric (for Provider list)</source>
            <translation>Wartość w wierszu (dla listy dostawców)</translation>
        </message>
        <message>
            <source>Rows</source>
            <translation>Wiersze</translation>
        </message>
        <message>
            <source>Session %</source>
            <translation>% sesji</translation>
        </message>
        <message>
            <source>Show the top three spenders under the main number on larger widgets.</source>
            <translation>Pokazuj trzech dostawców o największych wydatkach pod główną liczbą w większych widżetach.</translation>
        </message>
        <message>
            <source>Show when this widget snapshot was written.</source>
            <translation>Pokazuj, kiedy zapisano migawkę tego widżetu.</translation>
        </message>
        <message>
            <source>Shows</source>
            <translation>Pokazuje</translation>
        </message>
        <message>
            <source>Sonnet week</source>
            <translation>Tydzień Sonnet</translation>
        </message>
        <message>
            <source>Style</source>
            <translation>Styl</translation>
        </message>
        <message>
            <source>Subscription price</source>
            <translation>Cena subskrypcji</translation>
        </message>
        <message>
            <source>Teal</source>
            <translation>Morski</translation>
        </message>
        <message>
            <source>The number shown next to each provider.</source>
            <translation>Liczba pokazywana obok każdego dostawcy.</translation>
        </message>
        <message>
            <source>The provider to show for provider-window widgets.</source>
            <translation>Dostawca pokazywany w widżetach z oknem dostawcy.</translation>
        </message>
        <message>
            <source>The usage bucket to show for the selected provider.</source>
            <translation>Pula użycia pokazywana dla wybranego dostawcy.</translation>
        </message>
        <message>
            <source>Theme</source>
            <translation>Motyw</translation>
        </message>
        <message>
            <source>Top providers</source>
            <translation>Najwięksi dostawcy</translation>
        </message>
        <message>
            <source>Usage colors</source>
            <translation>Kolory użycia</translation>
        </message>
        <message>
            <source>Usage window (for Provider window)</source>
            <translation>Okno użycia (dla okna dostawcy)</translation>
        </message>
        <message>
            <source>Used when Open on click is Provider.</source>
            <translation>Używane, gdy po kliknięciu otwierają się szczegóły dostawcy.</translation>
        </message>
        <message>
            <source>Weekly</source>
            <translation>Tygodniowe</translation>
        </message>
        <message>
            <source>Windows</source>
            <translation>Okna</translation>
        </message>
        <message>
            <source>Windows picked in Corvane</source>
            <translation>Okna wybrane w Corvane</translation>
        </message>
    </context>
    <context>
        <name>WidgetGlanceCard</name>
        <message>
            <source>A widget's own menu chooses only WHAT that widget shows. Everything else — which windows, budget/cost mode, appearance, privacy, refresh — lives in the app: Settings.</source>
            <translation>Własne menu widżetu wybiera tylko, CO ten widżet pokazuje. Wszystko inne — które okna, tryb budżetu/kosztów, wygląd, prywatność, odświeżanie — jest w aplikacji: Ustawienia.</translation>
        </message>
        <message>
            <source>Affects compact widget layouts on this computer.</source>
            <translation>Dotyczy kompaktowych układów widżetów na tym komputerze.</translation>
        </message>
        <message>
            <source>Allows widgets to render in the StandBy-style compact layout.</source>
            <translation>Pozwala widżetom rysować się w kompaktowym układzie trybu czuwania.</translation>
        </message>
        <message>
            <source>Choose the windows and order for Today, widgets and the tray on this computer. Paired devices keep their own choices.</source>
            <translation>Wybierz okna i ich kolejność dla widoku Dziś, widżetów i zasobnika na tym komputerze. Sparowane urządzenia zachowują własne wybory.</translation>
        </message>
        <message>
            <source>Compact lock-screen layout</source>
            <translation>Kompaktowy układ ekranu blokady</translation>
        </message>
        <message>
            <source>How to add a widget</source>
            <translation>Jak dodać widżet</translation>
        </message>
        <message>
            <source>On this computer</source>
            <translation>Na tym komputerze</translation>
        </message>
        <message>
            <source>On this computer, widgets hide numbers and show only "click to view".</source>
            <translation>Na tym komputerze widżety ukrywają liczby i pokazują tylko „kliknij, aby zobaczyć”.</translation>
        </message>
        <message>
            <source>Privacy mode</source>
            <translation>Tryb prywatności</translation>
        </message>
        <message>
            <source>Refresh interval</source>
            <translation>Interwał odświeżania</translation>
        </message>
        <message>
            <source>Rotate shown limits</source>
            <translation>Rotuj pokazywane limity</translation>
        </message>
        <message>
            <source>Smaller views show the first windows in this order.</source>
            <translation>Mniejsze widoki pokazują pierwsze okna w tej kolejności.</translation>
        </message>
        <message>
            <source>StandBy support</source>
            <translation>Obsługa trybu czuwania</translation>
        </message>
        <message>
            <source>The desktop widget is the program corvane-widget, installed beside Corvane. Start it from a terminal or add it to your desktop's startup applications to keep it on the desktop. The windows it shows, their order, privacy and refresh follow these settings.</source>
            <translation>Widżet pulpitu to program corvane-widget, instalowany obok Corvane. Uruchom go z terminala lub dodaj do aplikacji startowych pulpitu, by pozostał na pulpicie. Pokazywane okna, ich kolejność, prywatność i odświeżanie wynikają z tych ustawień.</translation>
        </message>
        <message>
            <source>Used for widget timelines and stale-data labeling on this computer.</source>
            <translation>Używany do osi czasu widżetów i oznaczania nieaktualnych danych na tym komputerze.</translation>
        </message>
        <message>
            <source>Visible windows and order</source>
            <translation>Widoczne okna i kolejność</translation>
        </message>
        <message>
            <source>Visible windows and order on widgets</source>
            <translation>Widoczne okna i kolejność w widżetach</translation>
        </message>
        <message>
            <source>When more limits are tracked than fit, each widget refresh cycles which ones are shown so all of them appear over time.</source>
            <translation>Gdy śledzonych limitów jest więcej, niż się mieści, każde odświeżenie widżetu zmienia pokazywane, by z czasem pojawiły się wszystkie.</translation>
        </message>
        <message>
            <source>Widget order</source>
            <translation>Kolejność w widżecie</translation>
        </message>
        <message>
            <source>Widgets</source>
            <translation>Widżety</translation>
        </message>
    </context>
    <context>
        <name>WidgetGlanceSettings</name>
        <message>
            <source>%1 windows selected</source>
            <translation>Wybrane okna: %1</translation>
        </message>
        <message>
            <source>+%1 more</source>
            <translation>+%1 więcej</translation>
        </message>
        <message>
            <source>1 window selected</source>
            <translation>Wybrano 1 okno</translation>
        </message>
        <message>
            <source>Fastest pace</source>
            <translation>Najszybsze tempo</translation>
        </message>
        <message>
            <source>Highest usage first</source>
            <translation>Najpierw najwyższe zużycie</translation>
        </message>
        <message>
            <source>My order</source>
            <translation>Moja kolejność</translation>
        </message>
        <message>
            <source>Next reset</source>
            <translation>Najbliższy reset</translation>
        </message>
        <message>
            <source>None selected</source>
            <translation>Nic nie wybrano</translation>
        </message>
        <message>
            <source>Recently changed usage first</source>
            <translation>Najpierw ostatnio zmienione zużycie</translation>
        </message>
        <message>
            <source>Rotating: every refresh shows a different slice of the list.</source>
            <translation>Rotacja: każde odświeżenie pokazuje inny fragment listy.</translation>
        </message>
    </context>
    <context>
        <name>WidgetWindow</name>
        <message>
            <source>Add Widget</source>
            <translation>Dodaj widżet</translation>
        </message>
        <message>
            <source>Edit Widget…</source>
            <translation>Edytuj widżet…</translation>
        </message>
        <message>
            <source>Large</source>
            <translation>Duży</translation>
        </message>
        <message>
            <source>Medium</source>
            <translation>Średni</translation>
        </message>
        <message>
            <source>Remove Widget</source>
            <translation>Usuń widżet</translation>
        </message>
        <message>
            <source>Small</source>
            <translation>Mały</translation>
        </message>
    </context>
    <context>
        <name>WindowBurnRate</name>
        <message>
            <source>%1h</source>
            <translation>%1 godz.</translation>
        </message>
        <message>
            <source>%1h %2m</source>
            <translation>%1 godz. %2 min</translation>
        </message>
        <message>
            <source>%1m</source>
            <translation>%1 min</translation>
        </message>
        <message>
            <source>Burn rate unavailable</source>
            <translation>Tempo zużycia niedostępne</translation>
        </message>
        <message>
            <source>comfortable</source>
            <translation>spokojnie</translation>
        </message>
        <message>
            <source>idle</source>
            <translation>bezczynne</translation>
        </message>
        <message>
            <source>idle - no meaningful burn</source>
            <translation>bezczynne — brak istotnego zużycia</translation>
        </message>
        <message>
            <source>lasts until the reset</source>
            <translation>wystarczy do resetu</translation>
        </message>
        <message>
            <source>limit reached</source>
            <translation>limit osiągnięty</translation>
        </message>
        <message>
            <source>out %1</source>
            <translation>koniec %1</translation>
        </message>
        <message>
            <source>out %1 (%2 early)</source>
            <translation>koniec %1 (%2 przed resetem)</translation>
        </message>
        <message>
            <source>tight - near reset</source>
            <translation>na styk — blisko resetu</translation>
        </message>
        <message>
            <source>~%1 left</source>
            <translation>zostało ~%1</translation>
        </message>
    </context>
    <context>
        <name>WindowLabelTaxonomy</name>
        <message>
            <source>Scope not provided</source>
            <translation>Nie podano zakresu</translation>
        </message>
    </context>
    <context>
        <name>WindowPace</name>
        <message>
            <source>%1% behind</source>
            <translation>%1% za czasem</translation>
        </message>
        <message>
            <source>+%1% ahead</source>
            <translation>+%1% przed czasem</translation>
        </message>
        <message>
            <source>Pace: </source>
            <translation>Tempo: </translation>
        </message>
        <message>
            <source>on track</source>
            <translation>zgodnie z planem</translation>
        </message>
    </context>
    <context>
        <name>corvane::ClaudeCodeLocalCard</name>
        <message>
            <source>Claude Code</source>
            <translation>Claude Code</translation>
        </message>
        <message>
            <source>this computer · no cookie</source>
            <translation>ten komputer · bez ciasteczek</translation>
        </message>
    </context>
    <context>
        <name>corvane::CloseWithoutTray</name>
        <message>
            <source>Corvane has nowhere to keep its icon here, so closing its window quits it. While Corvane is closed it does not refresh your usage and its alerts stop.</source>
            <translation>Corvane nie ma tu gdzie trzymać swojej ikony, więc zamknięcie okna kończy jego działanie. Gdy Corvane jest zamknięty, nie odświeża zużycia, a jego alerty nie działają.</translation>
        </message>
        <message>
            <source>Minimize Instead</source>
            <translation>Zminimalizuj zamiast tego</translation>
        </message>
        <message>
            <source>Quit Corvane</source>
            <translation>Zakończ Corvane</translation>
        </message>
        <message>
            <source>There is no tray on this desktop</source>
            <translation>Na tym pulpicie nie ma zasobnika systemowego</translation>
        </message>
    </context>
    <context>
        <name>corvane::CorvaneActivityGrid</name>
        <message>
            <source>%1: no activity</source>
            <translation>%1: brak aktywności</translation>
        </message>
        <message>
            <source>%1: peak %2%</source>
            <translation>%1: szczyt %2%</translation>
        </message>
        <message>
            <source>Daily activity</source>
            <translation>Dzienna aktywność</translation>
        </message>
    </context>
    <context>
        <name>corvane::CorvaneSelectionField</name>
        <message>
            <source>Opens a list of choices</source>
            <translation>Otwiera listę opcji</translation>
        </message>
    </context>
    <context>
        <name>corvane::CustomWindowPickerSheet</name>
        <message>
            <source>%1, %2, not selected</source>
            <translation>%1, %2, nie wybrano</translation>
        </message>
        <message>
            <source>%1, %2, selection %3</source>
            <translation>%1, %2, wybór %3</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Move %1 down</source>
            <translation>Przesuń %1 w dół</translation>
        </message>
        <message>
            <source>Move %1 up</source>
            <translation>Przesuń %1 w górę</translation>
        </message>
        <message>
            <source>None selected</source>
            <translation>Nic nie wybrano</translation>
        </message>
        <message>
            <source>Outdated</source>
            <translation>Nieaktualne</translation>
        </message>
        <message>
            <source>Selected</source>
            <translation>Wybrane</translation>
        </message>
        <message>
            <source>Selection %1</source>
            <translation>Wybór %1</translation>
        </message>
        <message>
            <source>Show all</source>
            <translation>Pokaż wszystkie</translation>
        </message>
        <message>
            <source>Visible windows and order</source>
            <translation>Widoczne okna i kolejność</translation>
        </message>
        <message>
            <source>Windows</source>
            <translation>Okna</translation>
        </message>
    </context>
    <context>
        <name>corvane::HistoryScreen</name>
        <message>
            <source>%1 at %2</source>
            <translation>%1 o %2</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
        <message>
            <source>Estimated</source>
            <translation>Szacunek</translation>
        </message>
        <message>
            <source>History</source>
            <translation>Historia</translation>
        </message>
        <message>
            <source>History presentation</source>
            <translation>Widok historii</translation>
        </message>
        <message>
            <source>History range</source>
            <translation>Zakres historii</translation>
        </message>
        <message>
            <source>Imported from local history</source>
            <translation>Zaimportowane z lokalnej historii</translation>
        </message>
        <message>
            <source>Reload History</source>
            <translation>Wczytaj historię ponownie</translation>
        </message>
        <message>
            <source>Show older observations</source>
            <translation>Pokaż starsze pomiary</translation>
        </message>
        <message>
            <source>Statistics for the selected range</source>
            <translation>Statystyki dla wybranego zakresu</translation>
        </message>
        <message>
            <source>Time from %1 to %2; used percent from 0% to 100%.</source>
            <translation>Czas od %1 do %2; wykorzystanie od 0% do 100%.</translation>
        </message>
    </context>
    <context>
        <name>corvane::MainWindow</name>
        <message>
            <source>&amp;View</source>
            <translation>&amp;Widok</translation>
        </message>
        <message>
            <source>Add Widget</source>
            <translation>Dodaj widżet</translation>
        </message>
        <message>
            <source>Check for Updates…</source>
            <translation>Sprawdź aktualizacje…</translation>
        </message>
        <message>
            <source>Corvane could not start its widget host (corvane-widget). Reinstall Corvane to get its desktop widgets.</source>
            <translation>Corvane nie mógł uruchomić hosta widżetów (corvane-widget). Zainstaluj Corvane ponownie, aby mieć widżety na pulpicie.</translation>
        </message>
        <message>
            <source>Desktop widgets are not available</source>
            <translation>Widżety pulpitu są niedostępne</translation>
        </message>
        <message>
            <source>Large</source>
            <translation>Duży</translation>
        </message>
        <message>
            <source>Last refresh %1</source>
            <translation>Ostatnie odświeżenie %1</translation>
        </message>
        <message>
            <source>Local data — press Refresh to read</source>
            <translation>Dane lokalne — naciśnij Odśwież, aby je odczytać</translation>
        </message>
        <message>
            <source>Medium</source>
            <translation>Średni</translation>
        </message>
        <message>
            <source>Quit Corvane</source>
            <translation>Zakończ Corvane</translation>
        </message>
        <message>
            <source>Refresh</source>
            <translation>Odśwież</translation>
        </message>
        <message>
            <source>Refresh Now</source>
            <translation>Odśwież teraz</translation>
        </message>
        <message>
            <source>Refresh provider usage and cost data</source>
            <translation>Odśwież dane o użyciu i kosztach</translation>
        </message>
        <message>
            <source>Show Welcome / Onboarding</source>
            <translation>Pokaż powitanie / wprowadzenie</translation>
        </message>
        <message>
            <source>Small</source>
            <translation>Mały</translation>
        </message>
        <message>
            <source>Toolbar</source>
            <translation>Pasek narzędzi</translation>
        </message>
    </context>
    <context>
        <name>corvane::MenuBarExtra</name>
        <message>
            <source>Open Corvane</source>
            <translation>Otwórz Corvane</translation>
        </message>
        <message>
            <source>Quit Corvane</source>
            <translation>Zakończ Corvane</translation>
        </message>
        <message>
            <source>Refresh Now</source>
            <translation>Odśwież teraz</translation>
        </message>
    </context>
    <context>
        <name>corvane::MenuBarPopup</name>
        <message>
            <source>Corvane tray popup</source>
            <translation>Okienko zasobnika Corvane</translation>
        </message>
        <message>
            <source>Open Corvane</source>
            <translation>Otwórz Corvane</translation>
        </message>
    </context>
    <context>
        <name>corvane::NotificationsV2DecisionsView</name>
        <message>
            <source>Close recent notification decisions</source>
            <translation>Zamknij ostatnie decyzje o powiadomieniach</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Recent notification decisions</source>
            <translation>Ostatnie decyzje o powiadomieniach</translation>
        </message>
        <message>
            <source>This device has not decided anything yet. Decisions appear here after the next desktop update arrives.</source>
            <translation>To urządzenie niczego jeszcze nie zdecydowało. Decyzje pojawią się tu po nadejściu następnej aktualizacji z desktopu.</translation>
        </message>
    </context>
    <context>
        <name>corvane::OverviewCustomizeSheet</name>
        <message>
            <source>Auto adapts between one and three columns as the window changes size.</source>
            <translation>Tryb automatyczny dopasowuje od jednej do trzech kolumn do rozmiaru okna.</translation>
        </message>
        <message>
            <source>Columns</source>
            <translation>Kolumny</translation>
        </message>
        <message>
            <source>Connect a provider to arrange its position.</source>
            <translation>Połącz dostawcę, aby ustalić jego pozycję.</translation>
        </message>
        <message>
            <source>Customize Overview</source>
            <translation>Dostosuj przegląd</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Move %1 down</source>
            <translation>Przenieś w dół: %1</translation>
        </message>
        <message>
            <source>Move %1 up</source>
            <translation>Przenieś w górę: %1</translation>
        </message>
        <message>
            <source>Overview sections</source>
            <translation>Sekcje przeglądu</translation>
        </message>
        <message>
            <source>Provider order</source>
            <translation>Kolejność dostawców</translation>
        </message>
        <message>
            <source>Reset</source>
            <translation>Resetuj</translation>
        </message>
        <message>
            <source>Tiles</source>
            <translation>Kafelki</translation>
        </message>
    </context>
    <context>
        <name>corvane::OverviewScreen</name>
        <message>
            <source>%1 is already first</source>
            <translation>„%1” jest już na początku</translation>
        </message>
        <message>
            <source>%1 is already last</source>
            <translation>„%1” jest już na końcu</translation>
        </message>
        <message>
            <source>Connect a provider</source>
            <translation>Połącz dostawcę</translation>
        </message>
        <message>
            <source>Connect a provider to start tracking limits and spend.</source>
            <translation>Połącz dostawcę, aby zacząć śledzić limity i wydatki.</translation>
        </message>
        <message>
            <source>Corvane can launch automatically when you sign in to this computer, so it keeps tracking your usage after a restart.</source>
            <translation>Corvane może uruchamiać się automatycznie po zalogowaniu na tym komputerze, aby dalej śledzić użycie po restarcie.</translation>
        </message>
        <message>
            <source>Corvane could not turn this on automatically. You can still enable it in Settings &gt; Start at login.</source>
            <translation>Corvane nie mógł tego włączyć automatycznie. Nadal możesz to włączyć w Ustawienia &gt; Uruchamianie przy logowaniu.</translation>
        </message>
        <message>
            <source>Customize</source>
            <translation>Dostosuj</translation>
        </message>
        <message>
            <source>Customize Overview</source>
            <translation>Dostosuj przegląd</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Done editing layout</source>
            <translation>Zakończ edycję układu</translation>
        </message>
        <message>
            <source>Edit layout</source>
            <translation>Edytuj układ</translation>
        </message>
        <message>
            <source>Enable</source>
            <translation>Włącz</translation>
        </message>
        <message>
            <source>No providers connected</source>
            <translation>Brak połączonych dostawców</translation>
        </message>
        <message>
            <source>Not now</source>
            <translation>Nie teraz</translation>
        </message>
        <message>
            <source>Overview column layout</source>
            <translation>Układ kolumn przeglądu</translation>
        </message>
        <message>
            <source>Overview columns</source>
            <translation>Kolumny przeglądu</translation>
        </message>
        <message>
            <source>Retry</source>
            <translation>Ponów</translation>
        </message>
        <message>
            <source>Sort by</source>
            <translation>Sortuj według</translation>
        </message>
        <message>
            <source>Stale</source>
            <translation>Nieaktualne</translation>
        </message>
        <message>
            <source>Start Corvane automatically?</source>
            <translation>Uruchamiać Corvane automatycznie?</translation>
        </message>
        <message>
            <source>Track your AI limits across subscriptions, extra credits, and API spend.</source>
            <translation>Śledź limity AI w subskrypcjach, dodatkowych środkach i wydatkach API.</translation>
        </message>
        <message>
            <source>· inactive</source>
            <translation>· nieaktywna</translation>
        </message>
    </context>
    <context>
        <name>corvane::PaceProgressBar</name>
        <message>
            <source>Usage progress</source>
            <translation>Postęp użycia</translation>
        </message>
    </context>
    <context>
        <name>corvane::PhoneCompanionCard</name>
        <message>
            <source>Copied</source>
            <translation>Skopiowano</translation>
        </message>
        <message>
            <source>Copied link to download Corvane</source>
            <translation>Skopiowano link do pobrania Corvane</translation>
        </message>
        <message>
            <source>Copy link</source>
            <translation>Kopiuj link</translation>
        </message>
        <message>
            <source>Copy link to download Corvane</source>
            <translation>Kopiuj link do pobrania Corvane</translation>
        </message>
        <message>
            <source>Corvane for your phone</source>
            <translation>Corvane na telefon</translation>
        </message>
        <message>
            <source>Get Corvane for your phone</source>
            <translation>Pobierz Corvane na telefon</translation>
        </message>
        <message>
            <source>QR code — link to download Corvane</source>
            <translation>Kod QR — link do pobrania Corvane</translation>
        </message>
        <message>
            <source>Scan with your phone's camera.</source>
            <translation>Zeskanuj aparatem telefonu.</translation>
        </message>
        <message>
            <source>Send link by email</source>
            <translation>Wyślij link e-mailem</translation>
        </message>
        <message>
            <source>Send link by email to get Corvane on your phone</source>
            <translation>Wyślij link e-mailem, aby pobrać Corvane na telefon</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProviderDetailSheet</name>
        <message>
            <source>%1, %2: %3</source>
            <translation>%1, %2: %3</translation>
        </message>
        <message>
            <source>%1: %2 peak</source>
            <translation>%1: szczyt %2</translation>
        </message>
        <message numerus="yes">
            <source>%n windows</source>
            <translation>
                <numerusform>%n okno</numerusform>
                <numerusform>%n okna</numerusform>
                <numerusform>%n okien</numerusform>
            </translation>
        </message>
        <message>
            <source>1 window</source>
            <translation>1 okno</translation>
        </message>
        <message>
            <source>Activity</source>
            <translation>Aktywność</translation>
        </message>
        <message>
            <source>Burn rate</source>
            <translation>Tempo zużycia</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Close %1 details</source>
            <translation>Zamknij szczegóły: %1</translation>
        </message>
        <message>
            <source>Connector</source>
            <translation>Łącznik</translation>
        </message>
        <message>
            <source>Daily peak usage</source>
            <translation>Dzienny szczyt użycia</translation>
        </message>
        <message>
            <source>Data state</source>
            <translation>Stan danych</translation>
        </message>
        <message>
            <source>Done</source>
            <translation>Gotowe</translation>
        </message>
        <message>
            <source>Done with %1 details</source>
            <translation>Gotowe – szczegóły: %1</translation>
        </message>
        <message>
            <source>History</source>
            <translation>Historia</translation>
        </message>
        <message>
            <source>History granularity</source>
            <translation>Szczegółowość historii</translation>
        </message>
        <message>
            <source>History range</source>
            <translation>Zakres historii</translation>
        </message>
        <message>
            <source>Hourly usage of each window</source>
            <translation>Użycie każdego okna co godzinę</translation>
        </message>
        <message>
            <source>Kind</source>
            <translation>Rodzaj</translation>
        </message>
        <message>
            <source>Last provider read</source>
            <translation>Ostatni odczyt dostawcy</translation>
        </message>
        <message>
            <source>Last updated</source>
            <translation>Ostatnia aktualizacja</translation>
        </message>
        <message>
            <source>Less</source>
            <translation>Mniej</translation>
        </message>
        <message>
            <source>Limits</source>
            <translation>Limity</translation>
        </message>
        <message>
            <source>Loading…</source>
            <translation>Wczytywanie…</translation>
        </message>
        <message>
            <source>Monthly peak usage</source>
            <translation>Miesięczny szczyt użycia</translation>
        </message>
        <message>
            <source>More</source>
            <translation>Więcej</translation>
        </message>
        <message>
            <source>Most used</source>
            <translation>Najczęściej używane</translation>
        </message>
        <message>
            <source>No monetary amount is known for this provider.</source>
            <translation>Dla tego dostawcy nie jest znana żadna kwota.</translation>
        </message>
        <message>
            <source>Quota Wallet</source>
            <translation>Portfel limitów</translation>
        </message>
        <message>
            <source>Read-only view</source>
            <translation>Podgląd tylko do odczytu</translation>
        </message>
        <message>
            <source>Soonest reset</source>
            <translation>Najbliższy reset</translation>
        </message>
        <message>
            <source>Source &amp; health</source>
            <translation>Źródło i stan</translation>
        </message>
        <message>
            <source>Spend this month</source>
            <translation>Wydatki w tym miesiącu</translation>
        </message>
        <message>
            <source>Statistics</source>
            <translation>Statystyki</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>Stan</translation>
        </message>
        <message>
            <source>This month</source>
            <translation>Ten miesiąc</translation>
        </message>
        <message>
            <source>This provider does not report banked resets or a credit balance.</source>
            <translation>Ten dostawca nie podaje zaoszczędzonych resetów ani salda kredytów.</translation>
        </message>
        <message>
            <source>Windows reported</source>
            <translation>Zgłoszone okna</translation>
        </message>
        <message>
            <source>yearly daily peak</source>
            <translation>roczne dzienne szczyty</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProviderEditSheet</name>
        <message>
            <source>Add</source>
            <translation>Dodaj</translation>
        </message>
        <message>
            <source>Add API</source>
            <translation>Dodaj API</translation>
        </message>
        <message>
            <source>Add Subscription</source>
            <translation>Dodaj subskrypcję</translation>
        </message>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Cap (optional)</source>
            <translation>Limit (opcjonalnie)</translation>
        </message>
        <message>
            <source>Catalog estimate. Edit the amount to confirm it.</source>
            <translation>Szacunek z katalogu. Zmień kwotę, aby ją potwierdzić.</translation>
        </message>
        <message>
            <source>ChatGPT plan</source>
            <translation>Plan ChatGPT</translation>
        </message>
        <message>
            <source>Claude Max, OpenAI API…</source>
            <translation>Claude Max, OpenAI API…</translation>
        </message>
        <message>
            <source>Claude plan</source>
            <translation>Plan Claude</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>Zamknij</translation>
        </message>
        <message>
            <source>Currency</source>
            <translation>Waluta</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>Usuń</translation>
        </message>
        <message>
            <source>Display name</source>
            <translation>Nazwa wyświetlana</translation>
        </message>
        <message>
            <source>Enabled</source>
            <translation>Włączony</translation>
        </message>
        <message>
            <source>Extra usage</source>
            <translation>Dodatkowe użycie</translation>
        </message>
        <message>
            <source>Extra usage MTD</source>
            <translation>Dodatkowe od pocz. mies.</translation>
        </message>
        <message>
            <source>Extra usage currency</source>
            <translation>Waluta dodatkowego użycia</translation>
        </message>
        <message>
            <source>If you don't have an admin/key for auto-fetch, enter what you've spent so far this month.</source>
            <translation>Jeśli nie masz klucza administratora do automatycznego pobierania, wpisz, ile wydano w tym miesiącu.</translation>
        </message>
        <message>
            <source>Kind</source>
            <translation>Rodzaj</translation>
        </message>
        <message>
            <source>Leave blank for uncapped.</source>
            <translation>Zostaw puste, aby nie ustawiać limitu.</translation>
        </message>
        <message>
            <source>Manual MTD</source>
            <translation>Ręcznie od pocz. mies.</translation>
        </message>
        <message>
            <source>Monthly price</source>
            <translation>Cena miesięczna</translation>
        </message>
        <message>
            <source>Monthly price currency</source>
            <translation>Waluta ceny miesięcznej</translation>
        </message>
        <message>
            <source>Note</source>
            <translation>Notatka</translation>
        </message>
        <message>
            <source>Plan tier</source>
            <translation>Plan</translation>
        </message>
        <message>
            <source>Plan tier is auto-detected after you connect.</source>
            <translation>Plan zostanie wykryty po połączeniu.</translation>
        </message>
        <message>
            <source>Provider enabled</source>
            <translation>Dostawca włączony</translation>
        </message>
        <message>
            <source>Save</source>
            <translation>Zapisz</translation>
        </message>
        <message>
            <source>Select</source>
            <translation>Wybierz</translation>
        </message>
        <message>
            <source>Slug</source>
            <translation>Identyfikator</translation>
        </message>
        <message>
            <source>Subscription</source>
            <translation>Subskrypcja</translation>
        </message>
        <message>
            <source>The real key is stored in the system keyring; this field is only the id the connectors look it up by.</source>
            <translation>Właściwy klucz jest w systemowym pęku kluczy; to pole to tylko identyfikator, po którym szukają go łączniki.</translation>
        </message>
        <message>
            <source>This id belongs to one of Corvane's own keyring items; choose another.</source>
            <translation>Ten identyfikator należy do jednego z własnych wpisów Corvane w pęku kluczy; wybierz inny.</translation>
        </message>
        <message>
            <source>Tip: from Providers tab, you can also Sign in via browser to auto-fill this key.</source>
            <translation>Wskazówka: na karcie Dostawcy możesz też zalogować się w przeglądarce, aby uzupełnić ten klucz automatycznie.</translation>
        </message>
        <message>
            <source>USD MTD (manual entry).</source>
            <translation>USD od początku miesiąca (wpis ręczny).</translation>
        </message>
        <message>
            <source>Usage note</source>
            <translation>Notatka o użyciu</translation>
        </message>
        <message>
            <source>Vault key id</source>
            <translation>Identyfikator klucza w sejfie</translation>
        </message>
        <message>
            <source>We can't read your subscription price from %1. Enter what you pay per month.</source>
            <translation>Nie możemy odczytać ceny subskrypcji z usługi %1. Wpisz, ile płacisz miesięcznie.</translation>
        </message>
        <message>
            <source>We can't read your subscription price from this provider. Enter what you pay per month.</source>
            <translation>Nie możemy odczytać ceny subskrypcji od tego dostawcy. Wpisz, ile płacisz miesięcznie.</translation>
        </message>
        <message>
            <source>free-form description</source>
            <translation>dowolny opis</translation>
        </message>
        <message>
            <source>manual source / billing note</source>
            <translation>źródło ręczne / notatka rozliczeniowa</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProviderLimitsSection</name>
        <message>
            <source>No usage limit windows in the last refresh on this computer.</source>
            <translation>Ostatnie odświeżenie na tym komputerze nie zwróciło żadnych okien limitów użycia.</translation>
        </message>
        <message>
            <source>Usage windows</source>
            <translation>Okna użycia</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProviderRowWidget</name>
        <message>
            <source>%1, %2</source>
            <translation>%1, %2</translation>
        </message>
        <message>
            <source>Confirm estimated price</source>
            <translation>Potwierdź szacowaną cenę</translation>
        </message>
        <message>
            <source>Key not read from the keyring</source>
            <translation>Klucza nie odczytano z pęku kluczy</translation>
        </message>
        <message>
            <source>Key stored in keyring</source>
            <translation>Klucz w pęku kluczy</translation>
        </message>
        <message>
            <source>No key stored</source>
            <translation>Brak zapisanego klucza</translation>
        </message>
        <message>
            <source>Open %1 details</source>
            <translation>Otwórz szczegóły: %1</translation>
        </message>
        <message>
            <source>Set subscription price</source>
            <translation>Ustaw cenę subskrypcji</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProviderStatusIncidentView</name>
        <message>
            <source>%1 status: %2</source>
            <translation>Stan %1: %2</translation>
        </message>
        <message>
            <source>%1: %2</source>
            <translation>%1: %2</translation>
        </message>
    </context>
    <context>
        <name>corvane::ProvidersScreen</name>
        <message>
            <source>%1 is not available in this build yet.</source>
            <translation>%1 nie jest jeszcze dostępne w tej wersji.</translation>
        </message>
        <message>
            <source>API</source>
            <translation>API</translation>
        </message>
        <message>
            <source>Add API</source>
            <translation>Dodaj API</translation>
        </message>
        <message>
            <source>Add a API</source>
            <translation>Dodaj API</translation>
        </message>
        <message>
            <source>Add a custom API provider</source>
            <translation>Dodaj własnego dostawcę API</translation>
        </message>
        <message>
            <source>Add a custom subscription provider</source>
            <translation>Dodaj własnego dostawcę subskrypcji</translation>
        </message>
        <message>
            <source>Add a subscription</source>
            <translation>Dodaj subskrypcję</translation>
        </message>
        <message>
            <source>Add custom API</source>
            <translation>Dodaj własne API</translation>
        </message>
        <message>
            <source>Add custom subscription</source>
            <translation>Dodaj własną subskrypcję</translation>
        </message>
        <message>
            <source>Add subscription</source>
            <translation>Dodaj subskrypcję</translation>
        </message>
        <message>
            <source>Coming soon</source>
            <translation>Wkrótce</translation>
        </message>
        <message>
            <source>Disabled (%1)</source>
            <translation>Wyłączone (%1)</translation>
        </message>
        <message>
            <source>Disabled (%1), %2</source>
            <translation>Wyłączone (%1), %2</translation>
        </message>
        <message>
            <source>No API providers yet.</source>
            <translation>Nie ma jeszcze dostawców API.</translation>
        </message>
        <message>
            <source>No subscription providers yet.</source>
            <translation>Nie ma jeszcze dostawców subskrypcji.</translation>
        </message>
        <message>
            <source>Not available</source>
            <translation>Niedostępne</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>OK</translation>
        </message>
        <message>
            <source>Power-user custom provider</source>
            <translation>Własny dostawca dla zaawansowanych</translation>
        </message>
        <message>
            <source>Providers</source>
            <translation>Dostawcy</translation>
        </message>
        <message>
            <source>Subscription</source>
            <translation>Subskrypcje</translation>
        </message>
        <message>
            <source>Subscriptions and paid APIs that contribute to your monthly AI spend.</source>
            <translation>Subskrypcje i płatne API, które składają się na Twoje miesięczne wydatki na AI.</translation>
        </message>
        <message>
            <source>The API key connection</source>
            <translation>Połączenie kluczem API</translation>
        </message>
        <message>
            <source>The ChatGPT connection</source>
            <translation>Połączenie z ChatGPT</translation>
        </message>
        <message>
            <source>The Claude.ai connection</source>
            <translation>Połączenie z Claude.ai</translation>
        </message>
        <message>
            <source>This connector is planned for a future update. You can keep the provider listed, but live usage is not available yet.</source>
            <translation>Ten łącznik jest zaplanowany w przyszłej aktualizacji. Możesz zostawić dostawcę na liście, ale bieżące zużycie nie jest jeszcze dostępne.</translation>
        </message>
    </context>
    <context>
        <name>corvane::SettingsAlertsSection</name>
        <message>
            <source>Alert at</source>
            <translation>Alert przy</translation>
        </message>
        <message>
            <source>Alert types on this computer</source>
            <translation>Rodzaje alertów na tym komputerze</translation>
        </message>
        <message>
            <source>Alerts that are not urgent wait until quiet hours end, then come.</source>
            <translation>Alerty, które nie są pilne, czekają do końca ciszy nocnej i wtedy przychodzą.</translation>
        </message>
        <message>
            <source>Alerts waiting to be shown: %1</source>
            <translation>Alerty czekające na wyświetlenie: %1</translation>
        </message>
        <message>
            <source>Allow notifications</source>
            <translation>Zezwól na powiadomienia</translation>
        </message>
        <message>
            <source>Applies on this computer.</source>
            <translation>Dotyczy tego komputera.</translation>
        </message>
        <message>
            <source>Applies to alert thresholds on this computer.</source>
            <translation>Dotyczy progów alertów na tym komputerze.</translation>
        </message>
        <message>
            <source>Applies to alerts fired on this computer.</source>
            <translation>Dotyczy alertów na tym komputerze.</translation>
        </message>
        <message>
            <source>Choose which desktop-computed events should notify on this computer.</source>
            <translation>Wybierz, które zdarzenia liczone na komputerze mają powiadamiać.</translation>
        </message>
        <message>
            <source>Corvane hasn't asked for notification permission yet.</source>
            <translation>Corvane nie prosił jeszcze o zgodę na powiadomienia.</translation>
        </message>
        <message>
            <source>Corvane test notification</source>
            <translation>Powiadomienie testowe Corvane</translation>
        </message>
        <message>
            <source>Corvane will alert when a budget threshold is crossed while Budget monitoring is on, or when a window threshold (80%+) is crossed. No notification is expected when nothing has crossed.</source>
            <translation>Corvane powiadomi, gdy przy włączonym monitorowaniu budżetu zostanie przekroczony próg budżetu albo gdy zostanie przekroczony próg okna (80%+). Gdy nic nie zostało przekroczone, powiadomień nie będzie.</translation>
        </message>
        <message>
            <source>Custom thresholds per provider</source>
            <translation>Własne progi dla dostawców</translation>
        </message>
        <message>
            <source>Default</source>
            <translation>Domyślny</translation>
        </message>
        <message>
            <source>Delivery on this computer</source>
            <translation>Dostarczanie na tym komputerze</translation>
        </message>
        <message>
            <source>From %1:00</source>
            <translation>Od %1:00</translation>
        </message>
        <message>
            <source>Grouping</source>
            <translation>Grupowanie</translation>
        </message>
        <message>
            <source>If you see this, notifications work. Click it to open Corvane.</source>
            <translation>Jeśli to widzisz, powiadomienia działają. Kliknij je, aby otworzyć Corvane.</translation>
        </message>
        <message>
            <source>No notification server is running</source>
            <translation>Nie działa żaden serwer powiadomień</translation>
        </message>
        <message>
            <source>Nothing on this desktop shows notifications right now. Corvane keeps its alerts and shows them as soon as a notification service starts (your desktop's own, or one such as dunst or mako).</source>
            <translation>Na tym pulpicie nic teraz nie wyświetla powiadomień. Corvane zachowuje swoje alerty i pokaże je, gdy tylko uruchomi się usługa powiadomień (wbudowana w pulpit albo na przykład dunst lub mako).</translation>
        </message>
        <message>
            <source>Notifications</source>
            <translation>Powiadomienia</translation>
        </message>
        <message>
            <source>Notifications allowed</source>
            <translation>Powiadomienia dozwolone</translation>
        </message>
        <message>
            <source>Notifications are turned off for Corvane</source>
            <translation>Powiadomienia Corvane są wyłączone</translation>
        </message>
        <message>
            <source>On this computer</source>
            <translation>Na tym komputerze</translation>
        </message>
        <message>
            <source>Open Notification Settings</source>
            <translation>Otwórz ustawienia powiadomień</translation>
        </message>
        <message>
            <source>Open your desktop's notification settings and switch them on for Corvane.</source>
            <translation>Otwórz ustawienia powiadomień pulpitu i włącz je dla Corvane.</translation>
        </message>
        <message>
            <source>Per-provider control</source>
            <translation>Ustawienia dla dostawców</translation>
        </message>
        <message>
            <source>Posts a one-off notification right now to verify delivery.</source>
            <translation>Wysyła teraz jednorazowe powiadomienie, aby sprawdzić dostarczanie.</translation>
        </message>
        <message>
            <source>Predictive alert when extrapolated empty time &lt; %1h</source>
            <translation>Alert prognozy, gdy przewidywany czas do wyczerpania &lt; %1 h</translation>
        </message>
        <message>
            <source>Quiet hours</source>
            <translation>Cisza nocna</translation>
        </message>
        <message>
            <source>Reset to global</source>
            <translation>Przywróć globalny</translation>
        </message>
        <message>
            <source>Send test</source>
            <translation>Wyślij test</translation>
        </message>
        <message>
            <source>Sound</source>
            <translation>Dźwięk</translation>
        </message>
        <message>
            <source>Sound, grouping, and quiet hours are local to this computer.</source>
            <translation>Dźwięk, grupowanie i cisza nocna dotyczą tylko tego komputera.</translation>
        </message>
        <message>
            <source>The notification settings could not be opened: switch notifications on for Corvane there.</source>
            <translation>Nie udało się otworzyć ustawień powiadomień: włącz tam powiadomienia dla Corvane.</translation>
        </message>
        <message>
            <source>These alerts fire on this computer from the desktop publisher's local usage and budget data.</source>
            <translation>Te alerty powstają na tym komputerze z lokalnych danych o zużyciu i budżecie.</translation>
        </message>
        <message>
            <source>To %1:00</source>
            <translation>Do %1:00</translation>
        </message>
        <message>
            <source>Turn them on in Settings → Notifications → Corvane.</source>
            <translation>Włącz je w Ustawienia → Powiadomienia → Corvane.</translation>
        </message>
        <message>
            <source>Turn them on in System Settings → Notifications → Applications → Corvane.</source>
            <translation>Włącz je w Ustawienia systemowe → Powiadomienia → Programy → Corvane.</translation>
        </message>
        <message>
            <source>Turn them on in your desktop's notification settings.</source>
            <translation>Włącz je w ustawieniach powiadomień swojego pulpitu.</translation>
        </message>
        <message>
            <source>Window reset reminder: %1 min before</source>
            <translation>Przypomnienie o resecie okna: %1 min wcześniej</translation>
        </message>
        <message>
            <source>end of notification quiet hours</source>
            <translation>koniec godzin ciszy powiadomień</translation>
        </message>
        <message>
            <source>predictive alert threshold</source>
            <translation>próg alertu prognozy</translation>
        </message>
        <message>
            <source>reset reminder time</source>
            <translation>czas przypomnienia o resecie</translation>
        </message>
        <message>
            <source>start of notification quiet hours</source>
            <translation>początek godzin ciszy powiadomień</translation>
        </message>
    </context>
    <context>
        <name>corvane::SettingsAlertsV2Card</name>
        <message>
            <source>Alert rules</source>
            <translation>Zasady alertów</translation>
        </message>
        <message>
            <source>Alerts &amp; digests</source>
            <translation>Alerty i podsumowania</translation>
        </message>
        <message>
            <source>Alerts: %1</source>
            <translation>Alerty: %1</translation>
        </message>
        <message>
            <source>Choose individual limits independently from what is visible on the overview. Leaving a limit on preserves its existing alert policy.</source>
            <translation>Wybierz limity niezależnie od tego, co widać w przeglądzie. Pozostawienie limitu włączonego zachowuje jego dotychczasowe zasady alertów.</translation>
        </message>
        <message numerus="yes">
            <source>Daily cap: %n alerts</source>
            <translation>
                <numerusform>Dzienny limit: %n alert</numerusform>
                <numerusform>Dzienny limit: %n alerty</numerusform>
                <numerusform>Dzienny limit: %n alertów</numerusform>
            </translation>
        </message>
        <message>
            <source>Daily cap: 1 alert</source>
            <translation>Dzienny limit: 1 alert</translation>
        </message>
        <message>
            <source>Default: off</source>
            <translation>Domyślnie: wył.</translation>
        </message>
        <message>
            <source>Default: on</source>
            <translation>Domyślnie: wł.</translation>
        </message>
        <message>
            <source>Delivery</source>
            <translation>Dostarczanie</translation>
        </message>
        <message>
            <source>Event categories are in preview. Notification preferences and Limits to alert about control the alerts you receive.</source>
            <translation>Kategorie zdarzeń są w wersji zapoznawczej. O otrzymywanych alertach decydują preferencje powiadomień i limity do alertów.</translation>
        </message>
        <message>
            <source>Every alert below follows the same rules on this computer and on your other devices, so they agree about what counts as the same event.</source>
            <translation>Każdy alert poniżej podlega tym samym zasadom na tym komputerze i na Twoich innych urządzeniach, więc zgadzają się one co do tego, co jest tym samym zdarzeniem.</translation>
        </message>
        <message>
            <source>First alert at %1%</source>
            <translation>Pierwszy alert przy %1%</translation>
        </message>
        <message>
            <source>Limits to alert about</source>
            <translation>Limity do alertów</translation>
        </message>
        <message>
            <source>Off: the alerts on this computer follow the Notifications settings below, and these rules only note what they would have sent. On: these rules alone send alerts.</source>
            <translation>Wyłączone: alerty na tym komputerze podlegają ustawieniom Powiadomień poniżej, a te zasady tylko zapisują, co by wysłały. Włączone: alerty wysyłają wyłącznie te zasady.</translation>
        </message>
        <message>
            <source>Recent notification decisions</source>
            <translation>Ostatnie decyzje o powiadomieniach</translation>
        </message>
        <message>
            <source>Send alerts by these rules</source>
            <translation>Wysyłaj alerty według tych zasad</translation>
        </message>
        <message>
            <source>The alert settings could not be read: another Corvane process is using them. Open this page again in a moment.</source>
            <translation>Nie udało się odczytać ustawień alertów: korzysta z nich inny proces Corvane. Otwórz tę stronę ponownie za chwilę.</translation>
        </message>
        <message>
            <source>Usage alerts at %1</source>
            <translation>Alerty zużycia przy %1</translation>
        </message>
        <message>
            <source>When usage alerts start</source>
            <translation>Kiedy zaczynają się alerty zużycia</translation>
        </message>
        <message>
            <source>Why each alert was sent or skipped on this device</source>
            <translation>Dlaczego każdy alert został wysłany lub pominięty na tym urządzeniu</translation>
        </message>
        <message>
            <source>You choose the first alert. The ones above it are fixed, so a window that keeps filling still warns you before it runs out.</source>
            <translation>Wybierasz pierwszy alert. Kolejne są stałe, więc okno, które się zapełnia, nadal ostrzeże Cię przed wyczerpaniem.</translation>
        </message>
        <message>
            <source>Your last change was not saved: another Corvane process was using the alert settings. Make the change again to save it.</source>
            <translation>Ostatnia zmiana nie została zapisana: inny proces Corvane korzystał z ustawień alertów. Wprowadź ją ponownie, aby ją zapisać.</translation>
        </message>
        <message>
            <source>daily cap</source>
            <translation>dzienny limit</translation>
        </message>
        <message>
            <source>first alert</source>
            <translation>pierwszy alert</translation>
        </message>
    </context>
    <context>
        <name>corvane::SettingsView</name>
        <message>
            <source>%1, %2</source>
            <translation>%1, %2</translation>
        </message>
        <message>
            <source>Settings sections</source>
            <translation>Sekcje ustawień</translation>
        </message>
    </context>
    <context>
        <name>corvane::SpendChart</name>
        <message>
            <source>14 days</source>
            <translation>14 dni</translation>
        </message>
        <message>
            <source>Spend, last 14 days</source>
            <translation>Wydatki, ostatnie 14 dni</translation>
        </message>
    </context>
    <context>
        <name>corvane::StoredFileNoticeBar</name>
        <message>
            <source>Dismiss</source>
            <translation>Zamknij</translation>
        </message>
    </context>
    <context>
        <name>corvane::SyncSharePanel</name>
        <message>
            <source>QR code — pairing link for Corvane on your phone</source>
            <translation>Kod QR — link parowania z Corvane na telefonie</translation>
        </message>
    </context>
    <context>
        <name>corvane::UnofficialConnectorDisclosureView</name>
        <message>
            <source>Cancel</source>
            <translation>Anuluj</translation>
        </message>
        <message>
            <source>Connect anyway</source>
            <translation>Połącz mimo to</translation>
        </message>
        <message>
            <source>Corvane reads these numbers the only way they are available: by signing you in to the provider's own page and reading your own usage. There is no official API for subscription limits.</source>
            <translation>Corvane odczytuje te liczby jedynym dostępnym sposobem: loguje Cię na własnej stronie dostawcy i odczytuje Twoje własne użycie. Dla limitów subskrypcji nie ma oficjalnego API.</translation>
        </message>
        <message>
            <source>Privacy Policy</source>
            <translation>Polityka prywatności</translation>
        </message>
        <message>
            <source>Providers change these internal endpoints without notice, so this connector can stop working at any time. Corvane will tell you when it does.</source>
            <translation>Dostawcy zmieniają te wewnętrzne punkty dostępu bez uprzedzenia, więc to połączenie może w każdej chwili przestać działać. Corvane powie Ci, gdy tak się stanie.</translation>
        </message>
        <message>
            <source>This is not an official integration, and it is not endorsed by the provider. The provider's terms generally expect automated access to go through their API. You are using your own account.</source>
            <translation>To nie jest oficjalna integracja i dostawca jej nie popiera. Warunki dostawcy na ogół zakładają, że zautomatyzowany dostęp odbywa się przez jego API. Korzystasz z własnego konta.</translation>
        </message>
        <message>
            <source>Unofficial connector</source>
            <translation>Nieoficjalne połączenie</translation>
        </message>
        <message>
            <source>Your session cookie or token is stored in the system keyring on this device and is never sent to us or anywhere else. Corvane never reads your conversations.</source>
            <translation>Twoje ciasteczko sesji lub token są przechowywane w systemowym pęku kluczy na tym urządzeniu i nigdy nie są wysyłane do nas ani nigdzie indziej. Corvane nigdy nie czyta Twoich rozmów.</translation>
        </message>
    </context>
    <context>
        <name>corvane::WidgetHostController</name>
        <message>
            <source>The window manager did not put a widget where Corvane asked it to. Drag a widget to move it for now; the places you chose are kept and used again where the desktop allows it.</source>
            <translation>Menedżer okien nie umieścił widżetu tam, gdzie prosił Corvane. Na razie przeciągnij widżet, aby go przesunąć; wybrane miejsca zostają zapisane i użyte ponownie tam, gdzie pulpit na to pozwala.</translation>
        </message>
        <message>
            <source>This Wayland session has no XWayland, so Corvane can neither put its widgets where you left them nor keep them below other windows. Drag a widget to move it for now. The places you chose are kept for a session with XWayland or an X11 session.</source>
            <translation>Ta sesja Wayland nie ma XWayland, więc Corvane nie może ani umieścić widżetów tam, gdzie je zostawiono, ani trzymać ich pod innymi oknami. Na razie przeciągnij widżet, aby go przesunąć. Wybrane miejsca zostają zapisane na sesję z XWayland albo sesję X11.</translation>
        </message>
        <message>
            <source>This desktop places Corvane's widgets itself</source>
            <translation>Ten pulpit sam rozmieszcza widżety Corvane</translation>
        </message>
    </context>
</TS>
