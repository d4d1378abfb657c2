<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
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
            <source>Connect Codex</source>
            <translation>Połącz Codex</translation>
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
            <source>Corvane saves the sign-in token in Keychain and refreshes your Codex usage.</source>
            <translation>Corvane zapisuje token logowania w pęku kluczy i odświeża użycie Codex.</translation>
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
            <source>Saving sign-in token to Keychain and refreshing usage…</source>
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
            <source>Sign-in could not complete: </source>
            <translation>Nie udało się dokończyć logowania: </translation>
        </message>
        <message>
            <source>Signed in. Token saved to Keychain, refreshing the gauge.</source>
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
            <source>The OpenAI access token and account id are saved in Keychain and used only to refresh usage.</source>
            <translation>Token dostępu OpenAI i identyfikator konta są zapisywane w pęku kluczy i służą tylko do odświeżania użycia.</translation>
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
        <name>CorvaneDataStateBanner</name>
        <message>
            <source>A provider did not answer on the last read. Corvane is showing its last known values.</source>
            <translation>Dostawca nie odpowiedział przy ostatnim odczycie. Corvane pokazuje ostatnie znane wartości.</translation>
        </message>
        <message>
            <source>A saved sign-in stopped being accepted. Reconnect it on your desktop, then refresh here.</source>
            <translation>Zapisane logowanie przestało być akceptowane. Połącz je ponownie na komputerze, a potem odśwież tutaj.</translation>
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
            <source>⚠ Update Corvane on your Mac · %1</source>
            <translation>⚠ Zaktualizuj Corvane na komputerze · %1</translation>
        </message>
    </context>
    <context>
        <name>LaunchEntry</name>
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
        <name>PasteChatGptTokenSheet</name>
        <message>
            <source> chars</source>
            <translation> znaków</translation>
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
            <source>Failed to save to Keychain: </source>
            <translation>Nie udało się zapisać w pęku kluczy: </translation>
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
            <source>Keychain write failed: </source>
            <translation>Zapis w pęku kluczy nie powiódł się: </translation>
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
            <source>Saved to Keychain. Refreshing usage — this window will close shortly.</source>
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
            <source>Terminal commands</source>
            <translation>Polecenia terminala</translation>
        </message>
        <message>
            <source>Terminal instructions</source>
            <translation>Instrukcje dla terminala</translation>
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
            <source>Use the older command only if the `.access` command returns nothing.</source>
            <translation>Użyj starszego polecenia tylko wtedy, gdy polecenie z `.access` nic nie zwraca.</translation>
        </message>
        <message>
            <source>Usually optional. Multi-account users can paste `accountId` from `~/.codex/auth.json` if support asks for it.</source>
            <translation>Zwykle opcjonalny. Osoby z kilkoma kontami mogą wkleić `accountId` z `~/.codex/auth.json`, jeśli poprosi o to pomoc techniczna.</translation>
        </message>
        <message>
            <source>Waiting for you to copy the OpenAI sign-in token. Use this only if browser sign-in cannot finish.</source>
            <translation>Czekam, aż skopiujesz token logowania OpenAI. Użyj tego tylko wtedy, gdy logowanie w przeglądarce nie może się zakończyć.</translation>
        </message>
        <message>
            <source>optional</source>
            <translation>opcjonalnie</translation>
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
        <name>SyncDaemonController</name>
        <message>
            <source>Local discovery could not start.</source>
            <translation>Nie udało się uruchomić wykrywania w sieci lokalnej.</translation>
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
        <name>WindowLabelTaxonomy</name>
        <message>
            <source>Scope not provided</source>
            <translation>Nie podano zakresu</translation>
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
        <name>corvane::MainWindow</name>
        <message>
            <source>&amp;View</source>
            <translation>&amp;Widok</translation>
        </message>
        <message>
            <source>Check for Updates…</source>
            <translation>Sprawdź aktualizacje…</translation>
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
            <source>Open Corvane</source>
            <translation>Otwórz Corvane</translation>
        </message>
    </context>
    <context>
        <name>corvane::PaceProgressBar</name>
        <message>
            <source>Usage progress</source>
            <translation>Postęp użycia</translation>
        </message>
    </context>
</TS>
