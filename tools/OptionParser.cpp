/*
 * Splits command line words into options by a table of definitions, in the style of the mysql
 * client: long names that may be shortened, letters that may be joined, values attached or in the
 * next word. ParseOptions goes through the words once, looks names up with FindLong and letters
 * with FindLetter, and stops at the first problem. The words must not include the program's name,
 * which would count as a surplus argument.
 */
#include "OptionParser.h"

#include <utility>

namespace harvoln {

namespace {

// Only the typed name passes through here, so the names in the definitions must be written with
// '-': --dry_run then finds "dry-run".
QString Normalized(QString name)
{
    return name.replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The option a long name means: the one it names whole, else the only one
// whose name it starts. -1 and the problem otherwise.
int FindLong(const std::vector<OptionDefinition>& definitions, const QString& written, QString& problem)
{
    const QString name = Normalized(written);
    // Whole names go first, so an option whose name begins another's can still be given.
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].names.contains(name))
            return static_cast<int>(i);
    QStringList candidates;
    // -1 is no match yet, -2 more than one option, otherwise the index. Two names of the same
    // option that both fit leave the index as it is. With "source" and "socket" defined, "so" ends
    // at -2 and "sou" finds "source".
    int found = -1;
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        for (const QString& known : definitions[i].names) {
            // Each name starts with the empty text, so without this check "--=x" would match them
            // all.
            if (!name.isEmpty() && known.startsWith(name)) {
                candidates << QStringLiteral("--") + known;
                if (found != static_cast<int>(i) && found >= 0)
                    found = -2;
                else if (found == -1)
                    found = static_cast<int>(i);
            }
        }
    }
    if (found >= 0)
        return found;
    if (found == -1)
        problem = QStringLiteral("nieznana opcja --%1").arg(written);
    else
        problem = QStringLiteral("niejednoznaczna opcja --%1 (%2)").arg(written, candidates.join(QStringLiteral(", ")));
    return -1;
}

int FindLetter(const std::vector<OptionDefinition>& definitions, QChar letter)
{
    // A letter of 0 marks an option with no short form. Case counts: -p and -P are different
    // options.
    for (std::size_t i = 0; i < definitions.size(); ++i)
        if (definitions[i].letter != 0 && QLatin1Char(definitions[i].letter) == letter)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<OptionDefinition>& definitions, const QStringList& words)
{
    ParsedOptions parsed;
    // The result keeps the options read before the problem, so the caller has to look at problem
    // first.
    const auto fail = [&](const QString& problem) {
        parsed.problem = problem;
        return parsed;
    };
    // Set by an option whose value may be left out and was ("-p"): a word
    // after it is most likely the value meant, and is not to be shown.
    QString optionalValueLeftOut;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // Taken and cleared in one step, so it applies only to the word right after the option.
        const QString valueLeftOut = std::exchange(optionalValueLeftOut, QString());
        if (word == QLatin1String("--")) {
            if (i + 1 < words.size())
                return fail(valueLeftOut.isEmpty() ? QStringLiteral("nadmiarowy argument %1").arg(words[i + 1])
                                                   : QStringLiteral("nadmiarowy argument po %1").arg(valueLeftOut));
            break;
        }
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(QLatin1Char('='));
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            QString problem;
            const int definition = FindLong(definitions, name, problem);
            if (definition < 0)
                return fail(problem);
            // The last two fields tell where the value stands: the index of its word and its
            // offset there, -1 when there is none. "--port=3307" gives offset 7 in its own word;
            // "--port 3307" gives the next word and offset 0. The name kept for messages stops
            // before '=', so a value is not repeated in them.
            GivenOption given{definition, QStringLiteral("--") + name, std::nullopt, i, -1};
            switch (definitions[definition].value) {
                case OptionValue::None:
                    if (equals >= 0)
                        return fail(QStringLiteral("opcja %1 nie przyjmuje wartości").arg(given.as));
                    break;
                case OptionValue::Required:
                    if (equals >= 0) {
                        // "--host=" gives an empty value, which is not the same as no value.
                        given.value = word.mid(equals + 1);
                        given.valueOffset = equals + 1;
                    } else if (i + 1 < words.size()) {
                        // The next word is taken whatever it looks like, even when it starts with
                        // '-'.
                        given.value = words[++i];
                        given.word = i;
                        given.valueOffset = 0;
                    } else {
                        return fail(QStringLiteral("opcja %1 wymaga wartości").arg(given.as));
                    }
                    break;
                case OptionValue::Optional:
                    if (equals >= 0) {
                        given.value = word.mid(equals + 1);
                        given.valueOffset = equals + 1;
                    } else {
                        // The next word is never taken as an optional value, since nothing tells
                        // whether it was meant as one.
                        optionalValueLeftOut = given.as;
                    }
                    break;
            }
            parsed.given.push_back(given);
            continue;
        }
        // A lone "-" and an empty word are surplus arguments too.
        if (word.size() < 2 || word[0] != QLatin1Char('-')) {
            if (!valueLeftOut.isEmpty())
                return fail(QStringLiteral("nadmiarowy argument po %1 (wartość pisze się bez spacji: %1WARTOŚĆ, "
                                           "a bez niej program zapyta)")
                                .arg(valueLeftOut));
            return fail(QStringLiteral("nadmiarowy argument %1").arg(word));
        }
        // One or more letters; one that takes a value takes the rest of
        // the word, or the next word.
        for (qsizetype j = 1; j < word.size(); ++j) {
            const int definition = FindLetter(definitions, word[j]);
            if (definition < 0)
                return fail(QStringLiteral("nieznana opcja -%1").arg(word[j]));
            GivenOption given{definition, QStringLiteral("-") + word[j], std::nullopt, i, -1};
            const bool rest = j + 1 < word.size();
            if (definitions[definition].value == OptionValue::Required) {
                if (rest) {
                    // The rest of the word is the value, even if it could be read as letters:
                    // "-P3307" gives "3307" at offset 2. An '=' is not skipped here.
                    given.value = word.mid(j + 1);
                    given.valueOffset = j + 1;
                } else if (i + 1 < words.size()) {
                    given.value = words[++i];
                    given.word = i;
                    given.valueOffset = 0;
                } else {
                    return fail(QStringLiteral("opcja %1 wymaga wartości").arg(given.as));
                }
                parsed.given.push_back(given);
                break;
            }
            if (definitions[definition].value == OptionValue::Optional) {
                if (rest) {
                    given.value = word.mid(j + 1);
                    given.valueOffset = j + 1;
                } else {
                    optionalValueLeftOut = given.as;
                }
                parsed.given.push_back(given);
                break;
            }
            // Only an option without a value gets here, so the next letter of the word is an
            // option as well: "-vp" is -v, then -p.
            parsed.given.push_back(given);
        }
    }
    return parsed;
}

}  // namespace harvoln
