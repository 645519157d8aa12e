#pragma once
// The program's fixed texts as the tests expect them, written down once. The
// log and the dialogs are compared as QString; what a run writes into the
// target is compared as rows of UTF-8 text, so those texts are std::string.
#include <QString>

#include <string>

namespace harvoln::test::texts {

// --- The log ----------------------------------------------------------------

inline const QString kSourceOk = QStringLiteral("Podłączenie do żródlowej OK");
inline const QString kTargetOk = QStringLiteral("Podłączenie do docelowej OK");
inline const QString kSetUpFailed = QStringLiteral("Błąd połączenia! Operacja przerwana.");
inline const QString kStartTransaction = QStringLiteral("Start transakcji");
inline const QString kAssignGroup = QStringLiteral("Przypisanie dodanych do Grupy 10");
// Two blanks before the parenthesis; %1: the key shift of the customers.
inline const QString kCopyCustomers = QStringLiteral("Przepisywanie użytkowników  (OffsetUser = %1)");
inline const QString kCopyDevices = QStringLiteral("Przepisywanie urządzeń");
inline const QString kCopySubscriptions = QStringLiteral("Przepisywanie abonamentów");
inline const QString kCopyNotes = QStringLiteral("Przepisywanie dodatkowych informacji o użytkownikach");
// Followed by " ." for every progress point.
inline const QString kBalancesAndContracts = QStringLiteral("Budowanie bilansu otwarcia i zapis aktywnych umów");
inline const QString kNumbering = QStringLiteral("Uzgadnianie numeracji dokumentów");
inline const QString kCommitTransaction = QStringLiteral("Zatwierdzenie transakcji");
inline const QString kMerged = QStringLiteral("Bazy zostały połączone poprawnie. Dane zapisane.");
inline const QString kRunFailed = QStringLiteral("Błąd! Operacja przerwana. Dane nie zostały zapisane.");

// --- Dialogs ----------------------------------------------------------------

inline const QString kSourceUnreachable = QStringLiteral("Nie mogę się połączyć z bazą danych (żródłową)");
inline const QString kTargetUnreachable = QStringLiteral("Nie mogę się połączyć z bazą danych (docelową)");
inline const QString kDatabaseErrorCaption = QStringLiteral("Błąd bazy danych");
inline const QString kCloseRefused =
    QStringLiteral("Trwa łączenie baz danych. Okno można zamknąć po zakończeniu operacji.");

// --- Written into the target ------------------------------------------------

// The opening balance's request, its position and its payment.
inline const std::string kBalanceNote = "Bilans otwarcia z połączenia baz";
inline const std::string kPaymentMethod = "przelew";
inline const std::string kUnit = "szt.";
inline const std::string kBalanceSymbol = "BO";
// A transferred contract's description and the end of its number text.
inline const std::string kTransferredContract = "Przeniesiona z bilansem otwarcia z HARVOLN - bez możliwości edycji";
inline const std::string kTransferredSuffix = " (HARVOLN)";

}  // namespace harvoln::test::texts
