#pragma once
// Command-line options as the mysql client takes them, for harvoln-merge and
// harvoln-billing alike: long names with "=value" or the value in the next
// word, an unambiguous start of a long name, '-' and '_' alike in names;
// letters alone, several in one word, or with the value joined ("-hHOST") or
// in the next word; an optional value only joined ("-pSECRET",
// "--password=SECRET"). "--" ends the options.
#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace harvoln {

enum class OptionValue { None, Required, Optional };

struct OptionDefinition {
    QStringList names;  // long names without "--"; the first one names the option in messages
    char letter = 0;    // 0: no short form
    OptionValue value = OptionValue::None;
};

struct GivenOption {
    int definition = -1;  // index into the definitions
    QString as;           // as written: "-h", "--server"
    std::optional<QString> value;
    qsizetype word = -1;         // the word that holds the value (or the option)
    qsizetype valueOffset = -1;  // where the value starts in that word; -1: none there
};

struct ParsedOptions {
    std::vector<GivenOption> given;  // in the order given
    QString problem;                 // one line; empty: a right call. Never holds a value.
};

ParsedOptions ParseOptions(const std::vector<OptionDefinition>& definitions, const QStringList& words);

}  // namespace harvoln
