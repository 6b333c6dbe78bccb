// The first look for a secret: the hint words a text is searched for and the server's password procedures.
#include "platform/SecretsInternal.h"
#include "platform/SqlKeywords.h"

#include <QRegularExpression>

#include <array>

namespace platform::secrets {

namespace {

// The server's procedures that take a password or a secret (SecretsInternal.h says how a call names them).
const std::vector<SecretProcedure> kSecretProcedures = {
    {"sp_addlogin", {{2, "@passwd"}}},
    {"sp_password", {{1, "@old"}, {2, "@new"}}},
    {"sp_addlinkedsrvlogin", {{5, "@rmtpassword"}}},
    {"sp_addlinkedserver", {{6, "@provstr"}}}, // a provider text may hold a password
    {"sp_addapprole", {{2, "@password"}}},
    {"sp_approlepassword", {{2, "@newpwd"}}},
    {"sp_setapprole", {{2, "@password"}}},
    {"sp_change_users_login", {{4, "@password"}}, 1, "@action"}, // the action (Report, Auto_Fix) is a name
    {"sp_addremotelogin", {}},
    {"sp_control_dbmasterkey_password", {{2, "@password"}}},
    {"sp_xp_cmdshell_proxy_account", {{2, nullptr}}},
    {"sp_adddistributor", {{3, "@password"}}},
    {"sp_changedistributor_password", {{1, "@password"}}},
    {"sp_adddistributiondb", {{0, "@password"}}},
    {"sp_adddistpublisher", {{5, "@password"}}},
    {"sp_changedistpublisher", {{3, "@value"}}},
    {"sp_addsubscriber", {{4, "@password"}}},
    {"sp_changesubscriber", {{4, "@password"}}},
    {"sp_link_publication", {{6, "@password"}}},
    {"sp_addpushsubscription_agent",
     {{6, "@subscriber_password"}, {8, "@job_password"}, {0, "@distributor_password"}}},
    {"sp_addpullsubscription_agent",
     {{8, "@subscriber_password"}, {13, "@distributor_password"}, {0, "@job_password"}}},
    {"sp_addmergepushsubscription_agent",
     {{0, "@subscriber_password"}, {0, "@publisher_password"}, {0, "@job_password"}}},
    {"sp_addmergepullsubscription_agent",
     {{0, "@publisher_password"},
      {0, "@distributor_password"},
      {0, "@internet_password"},
      {0, "@job_password"}}},
    {"sp_changesubscription", {{6, "@value"}}},
    {"sp_changemergesubscription", {{5, "@value"}}},
    {"sp_addlogreader_agent", {{2, "@job_password"}, {6, "@publisher_password"}}},
    {"sp_changelogreader_agent", {{2, "@job_password"}, {5, "@publisher_password"}}},
    {"sp_addqreader_agent", {{2, "@job_password"}}},
    {"sp_changeqreader_agent", {{2, "@job_password"}}},
    {"sp_addpublication_snapshot", {{0, "@job_password"}, {0, "@publisher_password"}}},
    {"sp_changepublication_snapshot", {{0, "@job_password"}, {0, "@publisher_password"}}},
    {"sp_changereplicationserverpasswords", {{3, "@password"}}},
    {"sysmail_add_account_sp", {{10, "@password"}}},
    {"sysmail_update_account_sp", {{11, "@password"}, {12, "@password"}}}, // 12 where it takes @timeout
    // An object's method (an ADO connection's Open takes a user and a password): every argument but the
    // method's name.
    {"sp_OAMethod", {}, 2, "@methodname"},
};

} // namespace

// The procedures by their names in upper case.
const QHash<QString, const SecretProcedure*>& secretProceduresByName()
{
    static const auto byName = [] {
        QHash<QString, const SecretProcedure*> h;
        for (const SecretProcedure& p : kSecretProcedures)
            h.insert(QString::fromLatin1(p.name).toUpper(), &p);
        return h;
    }();
    return byName;
}

// A password procedure of the table, or one whose own name says so (sp_..._password).
bool isSecretProcedureName(const QString& upper)
{
    return secretProceduresByName().contains(upper) ||
           (upper.startsWith(QLatin1String("SP_")) && upper.contains(QLatin1String("PASSWORD")));
}

namespace {

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A hint word followed by a check of where it stands; the check sees the text and the word's bounds.
using HintCheck = bool (*)(QStringView text, qsizetype from, qsizetype to);

// CLAVE alone is TA_CONFIGURACION's key column: only a name that joins it to another word may be a secret.
bool joinedToAWord(QStringView text, qsizetype from, qsizetype to)
{
    return (from > 0 && isNameCharacter(text[from - 1])) || (to < text.size() && isNameCharacter(text[to]));
}

// "sp_" and "sysmail_" begin many procedures: only the names of the table hint at a secret.
bool beginsASecretProcedure(QStringView text, qsizetype from, qsizetype)
{
    if (from > 0 && isNameCharacter(text[from - 1]))
        return false;
    qsizetype to = from;
    while (to < text.size() && isNameCharacter(text[to]))
        ++to;
    return isSecretProcedureName(text.mid(from, to - from).toString().toUpper());
}

struct HintWord {
    const char* word; // lower case
    HintCheck check = nullptr;
};

// A text that names none of these holds no secret: it is given back as it is.
const HintWord kHintWords[] = {{"pass"},
                               {"pwd"},
                               {"login"},
                               {"secret"},
                               {"identified"},
                               {"approle"},
                               {"linked"},
                               {"openrowset"},
                               {"opendatasource"},
                               {"credential"},
                               {"key_source"},
                               {"identity_value"},
                               {"cmdshell"},
                               {"jobstep"},
                               {"unclosed quotation"},
                               {"contrase"},
                               {"clave", joinedToAWord},
                               {"sp_", beginsASecretProcedure},
                               {"sysmail_", beginsASecretProcedure},
                               {"net use"},
                               {"runas"},
                               {"sqlcmd"},
                               {"osql"},
                               {"bcp"},
                               {"curl"},
                               {"wget"},
                               {"securestring"},
                               {"schtasks"},
                               {"dtexec"}};

// The words as one pattern, for texts with a character other than ASCII that matches a letter without
// regard to case; it leaves the checks out, which only costs a closer look.
const QRegularExpression kSecretHint = [] {
    QStringList words;
    for (const HintWord& hint : kHintWords)
        words << QString::fromLatin1(hint.word);
    return QRegularExpression(words.join(QLatin1Char('|')), QRegularExpression::CaseInsensitiveOption);
}();

// The characters other than ASCII that kSecretHint takes for a letter: the long s and the Kelvin sign.
constexpr char16_t kLongS = 0x017F;
constexpr char16_t kKelvin = 0x212A;

} // namespace

// Whether the text names one of the words, as kSecretHint would answer. Every line of the logs is asked:
// the text is read once, each letter tried against the words it begins; a text with one of the two other
// characters goes to the pattern.
bool namesAHint(const QString& text)
{
    // An address with credentials names no word: scheme://user:password@host.
    if (text.contains(QLatin1String("://")))
        return true;
    struct Candidate {
        const HintWord* hint;
        QLatin1StringView word;
    };
    static const auto byFirst = [] {
        std::array<std::vector<Candidate>, 26> table;
        for (const HintWord& hint : kHintWords)
            table[size_t(hint.word[0] - 'a')].push_back({&hint, QLatin1StringView(hint.word)});
        return table;
    }();
    const auto lower = [](char16_t c) -> char16_t { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char16_t* t = QStringView(text).utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = lower(t[i]);
        if (c < u'a' || c > u'z') {
            // Of the other characters only these two match a letter without regard to case.
            if (c == kLongS || c == kKelvin)
                return text.contains(kSecretHint);
            continue;
        }
        for (const Candidate& candidate : byFirst[c - u'a']) {
            const HintWord* hint = candidate.hint;
            const QLatin1StringView word = candidate.word;
            if (n - i < word.size())
                continue;
            qsizetype k = 1;
            while (k < word.size() && lower(t[i + k]) == char16_t(uchar(word.data()[k])))
                ++k;
            if (k == word.size() && (!hint->check || hint->check(text, i, i + k)))
                return true;
        }
    }
    return false;
}

// A name that holds a secret: a password column, a configuration key such as SMTPPASSWORD, by the secret
// words of the keyword table.
bool namesASecret(const QString& name)
{
    return sql::namesASecret(name);
}

} // namespace platform::secrets
