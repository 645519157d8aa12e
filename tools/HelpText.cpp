/*
 * Builds the Polish --help text of harvoln-merge by joining fixed pieces with the four strings of
 * the HelpWords it is given. HelpText sets the order: usage and options, the options on option
 * files, where those files are, where each setting comes from, exit codes. Two of the shared
 * pieces break off in mid-sentence where the systems differ, and a HelpWords string finishes the
 * sentence, so neither side can be reworded alone. Nothing here picks the system: the caller
 * passes the words, which lets both texts be built on one machine.
 */
#include "HelpText.h"

namespace harvoln {

namespace {

// Descriptions start after 23 characters, and the optionFileOptions strings below keep the same
// column. "  --defaults-file=PLIK" takes 22, so its description fits after one blank; "
// --protocol TCP|SOCKET" takes all 23, so its description goes on the next line. The bytes must be
// UTF-8, since HelpText decodes them with fromUtf8. The empty last line parts the list from the
// heading HelpText adds.
const char* const kOptions =
    "użycie: harvoln-merge [OPCJE PLIKÓW OPCJI] -h ADRES [-P PORT] -u NAZWA [-p]\n"
    "                     --source BAZA --target BAZA [INNE OPCJE]\n"
    "       harvoln-merge [OPCJE POŁĄCZENIA] --source BAZA --target BAZA --verify GRUPA\n"
    "\n"
    "Łączy bazę źródłową z docelową na jednym serwerze MySQL/MariaDB, jak przycisk\n"
    "\"Połącz bazę żródłową z docelową\" w oknie programu HARVOLN. Opcje połączenia\n"
    "jak w kliencie mysql: -h ADRES, -hADRES, --host=ADRES i --host ADRES znaczą\n"
    "to samo.\n"
    "\n"
    "  -h, --host ADRES     adres serwera\n"
    "  --server ADRES       to samo co --host\n"
    "  -P, --port PORT      port, od 1 do 65535 (domyślnie 3306)\n"
    "  -u, --user NAZWA     nazwa użytkownika\n"
    "  -p, --password       zapytaj o hasło (bez wyświetlania), także gdy jest\n"
    "                       w pliku opcji; -pHASŁO i --password=HASŁO działają,\n"
    "                       ale hasło w wierszu poleceń mogą odczytać inni\n"
    "  -S, --socket PLIK    gniazdo serwera na tym komputerze\n"
    "  --protocol TCP|SOCKET\n"
    "                       jak łączyć się z serwerem na tym komputerze\n"
    "  --source BAZA        baza źródłowa\n"
    "  --target BAZA        baza docelowa (inna niż źródłowa)\n"
    "  --ssl-ca PLIK        sprawdzaj certyfikat serwera: plik PEM urzędu\n"
    "                       certyfikacji (lub sam certyfikat serwera); certyfikat\n"
    "                       musi nazywać serwer tak, jak podano w --host\n"
    "  --ssl-fingerprint ODCISK\n"
    "                       sprawdzaj certyfikat serwera: jego odcisk SHA-1\n"
    "                       (40 cyfr szesnastkowych, z dwukropkami lub bez)\n"
    "                       Z którąkolwiek z tych opcji serwer bez TLS albo z innym\n"
    "                       certyfikatem zostaje odrzucony przed logowaniem.\n"
    "  --report PLIK        zapisz przebieg łączenia do pliku JSON (bez hasła)\n"
    "  --dry-run            próba: całe łączenie w transakcji, potem jej\n"
    "                       wycofanie; pokazuje, co zostałoby dopisane, i niczego\n"
    "                       nie zapisuje\n"
    "  --allow-repeat       połącz także wtedy, gdy klienci bazy źródłowej są już\n"
    "                       w bazie docelowej z wcześniejszego łączenia (bez tej\n"
    "                       opcji takie łączenie zostaje odrzucone przed zapisem,\n"
    "                       kod wyjścia 2)\n"
    "  --verify GRUPA       niczego nie łączy ani nie zapisuje: porównuje z bazą\n"
    "                       źródłową to, co łączenie o tej grupie (klucz GR_INDEX\n"
    "                       albo nazwa #FUZJA...) zapisało w bazie docelowej; dla\n"
    "                       każdej tabeli \"zgodne\" albo pierwsza różnica\n"
    "  -v, --verbose        przy błędzie całe polecenie SQL, ze wszystkimi\n"
    "                       wierszami (bez tej opcji: początek polecenia i liczba\n"
    "                       wierszy)\n"
    "  -?, --help           ten tekst\n"
    "  -V, --version        wersja programu\n"
    "\n";

// Ends inside an open parenthesis: passwordFile must follow directly, go on from "czytelnego tylko
// dla" and close it.
const char* const kSettings =
    "Adres, port i użytkownik z wiersza poleceń, a gdy ich tam nie ma, z pliku opcji.\n"
    "Hasło: z wiersza poleceń, a gdy go tam nie ma, ze zmiennej środowiskowej\n"
    "HARVOLN_PASSWORD, a gdy jej nie ma, z pliku opcji (czytelnego tylko dla\n";

// Ends with a comma after code 3, because the stopping string goes on with codes 130 and 143 and
// brings the full stop.
const char* const kExitCodes =
    "Kod wyjścia: 0 dane zapisane (lub próba się udała; przy --verify: wszystkie\n"
    "tabele zgodne), 1 łączenie nie powiodło się i nic nie zapisano (także gdy\n"
    "sprawdzenie przed zatwierdzeniem wykazało różnicę; przy --verify: są różnice),\n"
    "2 błędne wywołanie albo ponowne łączenie tej samej bazy źródłowej bez\n"
    "--allow-repeat (nic nie zapisano), 3 połączenie zerwało się przy\n"
    "zatwierdzaniu i nie wiadomo, czy dane zapisano (nie uruchamiaj ponownie,\n"
    "dopóki nie sprawdzisz, czy w tabeli Grupy bazy docelowej jest grupa łączenia),\n";

}  // namespace

// The strings are matched to the fields of HelpWords by position, so a field added or moved there
// must be added or moved in both tables. A const at namespace scope would be private to this file;
// the extern declaration in HelpText.h is what lets HelpTextPosix.cpp refer to it. The empty
// second string is optionFilePlaces: with a single usual file, already named in the options above
// it, there is no order to explain.
const HelpWords kPosixHelpWords = {
    QStringLiteral("  --defaults-file=PLIK czytaj tylko ten plik zamiast ~/.my.cnf\n"
                   "  --defaults-extra-file=PLIK\n"
                   "                       czytaj ten plik, a po nim ~/.my.cnf\n"),
    QString(),
    QStringLiteral("właściciela: chmod 600), a gdy i tam go nie ma, wpisywane w terminalu.\n"),
    QStringLiteral("130 przerwano klawiszami Ctrl-C, 143 przerwano sygnałem SIGTERM (w obu\n"
                   "przypadkach transakcja wycofana, nic nie zapisano).\n"),
};

// The order told here repeats what OptionFilePlaces and the Windows ThisSystemsOptionFileFolders
// do: my.ini before my.cnf in each folder, then the extra file, then the user's own. A change
// there has to be made in this text too.
const HelpWords kWindowsHelpWords = {
    QStringLiteral("  --defaults-file=PLIK czytaj tylko ten plik zamiast zwykłych plików opcji\n"
                   "  --defaults-extra-file=PLIK\n"
                   "                       czytaj ten plik przed %USERPROFILE%\\.my.cnf\n"),
    QStringLiteral("Pliki opcji, po kolei (wartość z późniejszego wygrywa): my.ini i my.cnf\n"
                   "w folderze Windows (%WINDIR%), w C:\\ i w folderze programu, plik z\n"
                   "--defaults-extra-file i %USERPROFILE%\\.my.cnf. Plik, który może zmienić\n"
                   "każdy użytkownik (prawa na karcie Zabezpieczenia), zostaje pominięty.\n"),
    QStringLiteral("właściciela), a gdy i tam go nie ma, wpisywane w konsoli.\n"),
    QStringLiteral("130 przerwano klawiszami Ctrl-C, 143 przerwano klawiszami Ctrl-Break (w obu\n"
                   "przypadkach transakcja wycofana, nic nie zapisano).\n"),
};

QString HelpText(const HelpWords& words)
{
    // Each HelpWords string brings its own final line break, so the single '\n' added after
    // optionFilePlaces and after passwordFile makes an empty line. With the empty Posix
    // optionFilePlaces the break before it comes from the [client] line, and there is still just
    // one empty line. The pieces are joined without arg(), so %WINDIR% and %USERPROFILE% come out
    // as written.
    return QString::fromUtf8(kOptions)
           + QStringLiteral(
               "Opcje plików opcji (jak w kliencie mysql: tylko na początku, przed innymi):\n"
               "  --no-defaults        nie czytaj żadnego pliku opcji\n")
           + words.optionFileOptions
           + QStringLiteral(
               "  --print-defaults     pokaż, co dają pliki opcji, i zakończ\n"
               "Z plików opcji grupy [client] i [harvoln-merge]: host, port, user, password.\n")
           + words.optionFilePlaces + QLatin1Char('\n') + QString::fromUtf8(kSettings) + words.passwordFile
           + QLatin1Char('\n') + QString::fromUtf8(kExitCodes) + words.stopping;
}

}  // namespace harvoln
