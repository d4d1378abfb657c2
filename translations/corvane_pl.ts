<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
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
        <name>corvane::PaceProgressBar</name>
        <message>
            <source>Usage progress</source>
            <translation>Postęp użycia</translation>
        </message>
    </context>
</TS>
