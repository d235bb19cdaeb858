/*
 * Turns the text of a variable database into a DbConfig, or throws a ConfigError naming the file,
 * line and variable at the first problem. The text is first cut completely into statements and
 * tokens, then run() carries the statements out in file order, filling one shared m_config.
 * Connections and blocks therefore have to be declared above the variables that use them, while
 * begin sections form a stack of default fields merged into the variables inside. Limits that
 * refer to other variables, and register overlaps, are settled after the last statement, when the
 * full variable list is known.
 */
#include "dbconfigparser.h"

#include "displayunit.h"
#include "displayunitmanager.h"

#include <arpa/inet.h>

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>

namespace Mivo {

namespace {

// One word of a statement. For field=value the key is set, for a plain word or a quoted string it
// stays empty, and the statement handlers use that to tell positional arguments from fields.
struct Token {
    std::string key;   // empty for a plain word or string
    std::string value;
    // Lets run() refuse a quoted string where a statement keyword belongs.
    bool quoted = false;
};

// One logical line. When backslashes join several physical lines, the line number is that of the
// first one, and error messages report it.
struct Statement {
    int line = 0;
    std::vector<Token> tokens;
};

// Field values of a var statement (or a section), with the line each came from.
struct Field {
    std::string value;
    bool quoted = false;
    // First line of the begin or var statement that gave the value. A bad section default is thus
    // reported at the section, not at the variable that inherits it.
    int line = 0;
};
using FieldMap = std::map<std::string, Field>;

// The canonical field names accepted by var and begin. A new field has to be listed here, or
// collectFields refuses it, and needs a rule in the applies test of doVar if it suits only some
// kinds.
const std::set<std::string>& varFields()
{
    static const std::set<std::string> f = {
        "dec", "default", "min", "max", "minref", "maxref", "unit", "level", "access", "descr",
        "help", "recipe", "choices", "remote", "addr", "step", "regs", "len", "block", "transform",
        "diff",
    };
    return f;
}

// Maps the long spellings to the names in varFields(). Because this happens before the duplicate
// test, dec= and decimals= on one statement count as the same field given twice.
std::string canonicalField(const std::string& key)
{
    if (key == "decimals")
        return "dec";
    if (key == "description")
        return "descr";
    if (key == "address")
        return "addr";
    return key;
}

// Holds the state of a single parse. run() moves the result out at the end, so a Parser is good
// for one text only.
class Parser {
public:
    Parser(const std::string& file)
        : m_file(file)
    {
        m_config.fileName = file;
    }

    DbConfig run(const std::string& text);

private:
    // Being noreturn matters to the callers: parseValue, for example, has switch cases that end in
    // a call to it without a break or return.
    [[noreturn]] void fail(int line, const std::string& var, const std::string& msg) const
    {
        throw ConfigError(m_file, line, var, msg);
    }

    std::vector<Statement> split(const std::string& text);
    void tokenize(const std::string& logical, int line, Statement& st);

    void doConnection(const Statement& st);
    void doBlock(const Statement& st);
    void doBegin(const Statement& st);
    void doVar(const Statement& st);
    void doChoice(const Statement& st);
    void resolveReferences();
    void checkRegisters();

    FieldMap collectFields(const Statement& st, std::size_t from, const std::string& var) const;
    long long parseInteger(const Field& f, const std::string& what, const std::string& var,
                           long long lo, long long hi) const;
    VariableValue parseValue(const Field& f, const std::string& what, const VariableDescr& d) const;

    std::string m_file;
    DbConfig m_config;
    // Stack of open begin sections, outermost first, which is also the order in which doVar merges
    // them.
    std::vector<FieldMap> m_sections;
    // Runs in step with m_sections, pushed and popped together, so that an unclosed begin can be
    // reported at its own line.
    std::vector<int> m_sectionLines;
    std::unordered_map<std::string, int> m_names; // name -> declaration line
    // Members of the last var statement, for choice lines.
    std::vector<std::shared_ptr<VariableDescr>> m_lastVar;
    // Also true when the choices field was inherited from a section, as it is taken from the
    // merged fields. doChoice uses it to refuse mixing both notations.
    bool m_lastVarHadChoicesField = false;
};

// ---- lexical ---------------------------------------------------------------------------

std::vector<Statement> Parser::split(const std::string& text)
{
    std::vector<Statement> out;
    std::string logical;
    int startLine = 0;
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        // A last line without a newline ends at the end of the text. pos then becomes size + 1,
        // which is how the continuation test below recognises that nothing follows.
        if (nl == std::string::npos)
            nl = text.size();
        std::string line = text.substr(pos, nl - pos);
        pos = nl + 1;
        ++lineNo;
        // The carriage return of a CRLF line has to go before the backslash test, otherwise a
        // continued line would end in \r and not be recognised.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Only the first physical line finds logical empty. Even a line holding just a backslash
        // adds a space to it, so startLine stays put during a continuation.
        if (logical.empty())
            startLine = lineNo;
        // A backslash at the very end continues the statement on the next line.
        if (!line.empty() && line.back() == '\\') {
            line.pop_back();
            logical += line + ' ';
            if (pos > text.size())
                fail(startLine, "", "continuation at the end of the file");
            continue;
        }
        logical += line;
        Statement st;
        st.line = startLine;
        tokenize(logical, startLine, st);
        logical.clear();
        if (!st.tokens.empty())
            out.push_back(std::move(st));
        if (nl == text.size())
            break;
    }
    return out;
}

// Splits one logical line into tokens with a single index i that the helper lambdas advance
// together. A # outside quotes ends the statement, and blanks separate tokens.
void Parser::tokenize(const std::string& s, int line, Statement& st)
{
    std::size_t i = 0;
    const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
    // The variable a lexical error concerns: the word after "var", when there is one.
    std::string var;
    {
        const std::size_t a = s.find_first_not_of(" \t");
        if (a != std::string::npos && s.compare(a, 4, "var ") == 0) {
            const std::size_t b = s.find_first_not_of(" \t", a + 4);
            const std::size_t e = b == std::string::npos ? b : s.find_first_of(" \t\"#", b);
            if (b != std::string::npos)
                var = s.substr(b, e == std::string::npos ? std::string::npos : e - b);
        }
    }
    // Shadows the member function of the same name so that lexical errors carry the variable found
    // above. Its second parameter is ignored.
    const auto fail = [&](int l, const std::string&, const std::string& msg) { this->fail(l, var, msg); };
    // Expects i on the opening quote and leaves it just after the closing one. Only the escapes
    // for quote, backslash, newline and tab are known, and the string has to close within the
    // logical line.
    const auto readQuoted = [&](std::string& out) {
        ++i; // opening quote
        while (true) {
            if (i >= s.size())
                fail(line, "", "unterminated string");
            const char c = s[i++];
            if (c == '"')
                break;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i >= s.size())
                fail(line, "", "unterminated string");
            const char e = s[i++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            default: fail(line, "", std::string("unknown escape '\\") + e + "' in string");
            }
        }
        // Requires a blank, a comment or the end after the closing quote, so "a"b is an error and
        // not two tokens.
        if (i < s.size() && !isSpace(s[i]) && s[i] != '#')
            fail(line, "", "text directly after a closing quote");
    };
    // Reads up to a blank, a # or the end. Names stop at '=' as well, but values do not: a=b=c
    // gives the key a and the value b=c. A value containing blanks or # has to be quoted.
    const auto readBare = [&](std::string& out, bool stopAtEquals) {
        while (i < s.size() && !isSpace(s[i]) && s[i] != '#' && !(stopAtEquals && s[i] == '=')) {
            if (s[i] == '"')
                fail(line, "", "unexpected quote in '" + out + "'");
            out += s[i++];
        }
    };
    while (true) {
        while (i < s.size() && isSpace(s[i]))
            ++i;
        if (i >= s.size() || s[i] == '#')
            return;
        Token t;
        if (s[i] == '"') {
            readQuoted(t.value);
            t.quoted = true;
            st.tokens.push_back(t);
            continue;
        }
        std::string word;
        readBare(word, true);
        if (i < s.size() && s[i] == '=') {
            ++i;
            // An empty key marks a token without a field name, so a bare "=5" must be refused here
            // or it would pass for a plain word.
            if (word.empty())
                fail(line, "", "'=' without a field name");
            t.key = word;
            if (i < s.size() && s[i] == '"') {
                readQuoted(t.value);
                t.quoted = true;
            } else {
                readBare(t.value, false);
            }
        } else {
            t.value = word;
        }
        st.tokens.push_back(t);
    }
}

// ---- numbers ---------------------------------------------------------------------------

bool parseLongLong(const std::string& s, long long& out)
{
    if (s.empty())
        return false;
    std::size_t i = 0;
    bool neg = false;
    if (s[0] == '+' || s[0] == '-') {
        neg = s[0] == '-';
        i = 1;
    }
    // Eighteen digits always fit in a long long, so the loop below cannot overflow. Leading zeros
    // count towards the limit.
    if (i >= s.size() || s.size() - i > 18)
        return false;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    out = neg ? -v : v;
    return true;
}

// "12.5" with decimals 1 -> 125. False when it is not a number or has more decimals
// than the variable keeps.
bool parseScaled(const std::string& s, int decimals, long long& out)
{
    std::string t = s;
    bool neg = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        neg = t[0] == '-';
        t.erase(0, 1);
    }
    const std::size_t dot = t.find('.');
    std::string ip = dot == std::string::npos ? t : t.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : t.substr(dot + 1);
    if (ip.empty() && fp.empty())
        return false;
    if (dot != std::string::npos && fp.empty() && ip.empty())
        return false;
    for (char c : ip + fp)
        if (c < '0' || c > '9')
            return false;
    // Negative decimals are treated like 0 here, so such a variable takes whole numbers as
    // written.
    const int keep = decimals > 0 ? decimals : 0;
    // Surplus fraction digits may be dropped only when they are zeros. With decimals 1, "12.50"
    // becomes "12.5" and gives 125, while "12.55" is refused rather than rounded.
    while (static_cast<int>(fp.size()) > keep) {
        if (fp.back() != '0')
            return false;
        fp.pop_back();
    }
    // Pads the fraction to the full width: with decimals 2, "12.5" becomes "12" and "50", hence
    // 1250.
    fp.append(static_cast<std::size_t>(keep) - fp.size(), '0');
    std::string digits = (ip.empty() ? std::string("0") : ip) + fp;
    // Strips leading zeros so they do not count towards the 18 digits. For "000" the search finds
    // nothing and the minimum is size - 1, which leaves a single "0".
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    if (digits.size() > 18)
        return false;
    long long v = 0;
    for (char c : digits)
        v = v * 10 + (c - '0');
    out = neg ? -v : v;
    return true;
}

// The whole string must be consumed, so "1.5x" fails. The finite test turns away inf, nan and
// numbers that overflow a double.
bool parseReal(const std::string& s, double& out)
{
    if (s.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

// Used for variable, connection and recipe type names. Bytes from 0x80 up are accepted, which lets
// UTF-8 letters through; the loop variable is unsigned because a signed char would make those
// bytes negative.
bool validName(const std::string& n)
{
    if (n.empty())
        return false;
    for (unsigned char c : n) {
        if (c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || c == '_' || c == '.' || c == '-')
            continue;
        return false;
    }
    return true;
}

// Stands in as the upper limit of a numeric variable that has neither max nor maxref.
VariableValue largestOfKind(int32_t kind)
{
    switch (kind) {
    case PLC_BOOL: return VariableValue::fromBool(true);
    case PLC_UINT32: return VariableValue::fromUInt(std::numeric_limits<uint32_t>::max());
    case PLC_REAL: return VariableValue::fromFloat(std::numeric_limits<float>::max());
    default: return VariableValue::fromInt(std::numeric_limits<int32_t>::max());
    }
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to)
{
    std::size_t p = 0;
    while ((p = s.find(from, p)) != std::string::npos) {
        s.replace(p, from.size(), to);
        // Continues after the inserted text, so a replacement that contains the search string is
        // not expanded again.
        p += to.size();
    }
    return s;
}

// ---- statements ------------------------------------------------------------------------

FieldMap Parser::collectFields(const Statement& st, std::size_t from, const std::string& var) const
{
    FieldMap fields;
    for (std::size_t k = from; k < st.tokens.size(); ++k) {
        const Token& t = st.tokens[k];
        if (t.key.empty())
            fail(st.line, var, "expected field=value, found '" + t.value + "'");
        const std::string key = canonicalField(t.key);
        if (!varFields().count(key))
            fail(st.line, var, "unknown field '" + t.key + "'");
        if (fields.count(key))
            fail(st.line, var, "field '" + t.key + "' given twice");
        fields[key] = Field{t.value, t.quoted, st.line};
    }
    return fields;
}

// Reads a whole number within lo..hi, both inclusive. The range that callers pass is what makes
// their casts to a narrower type lossless.
long long Parser::parseInteger(const Field& f, const std::string& what, const std::string& var,
                               long long lo, long long hi) const
{
    long long v = 0;
    if (!parseLongLong(f.value, v))
        fail(f.line, var, "bad number '" + f.value + "' for " + what);
    if (v < lo || v > hi)
        fail(f.line, var,
             what + " " + f.value + " out of range " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// Reads a value in the form the variable stores, so d.kind and d.decimals must be set before the
// call. The field's description in what only serves the error messages.
VariableValue Parser::parseValue(const Field& f, const std::string& what, const VariableDescr& d) const
{
    const std::string& s = f.value;
    switch (d.kind) {
    case PLC_BOOL:
        if (s == "1" || s == "true" || s == "on")
            return VariableValue::fromBool(true);
        if (s == "0" || s == "false" || s == "off")
            return VariableValue::fromBool(false);
        fail(f.line, d.name, "bad boolean '" + s + "' for " + what);
    case PLC_REAL: {
        double v = 0;
        // The value is read as a double, so one that is finite there can still be too large for a
        // float. It is refused before the cast.
        if (!parseReal(s, v) || std::fabs(v) > std::numeric_limits<float>::max())
            fail(f.line, d.name, "bad number '" + s + "' for " + what);
        return VariableValue::fromFloat(static_cast<float>(v));
    }
    case PLC_STRING:
        return VariableValue::fromString(s);
    default: {
        long long v = 0;
        // Integers are stored scaled by their decimals, and the range tests below apply to the
        // scaled value. With dec=2, "12.5" is stored as 1250 and the largest int that can be
        // written is 21474836.47.
        if (!parseScaled(s, d.decimals, v))
            fail(f.line, d.name,
                 "bad number '" + s + "' for " + what
                     + (d.decimals > 0 ? " (at most " + std::to_string(d.decimals) + " decimals)"
                                       : std::string()));
        if (d.kind == PLC_UINT32) {
            if (v < 0 || v > 4294967295LL)
                fail(f.line, d.name, what + " " + s + " out of range for uint");
            return VariableValue::fromUInt(static_cast<uint32_t>(v));
        }
        if (v < -2147483648LL || v > 2147483647LL)
            fail(f.line, d.name, what + " " + s + " out of range for int");
        VariableValue r(d.kind);
        r.i32 = static_cast<int32_t>(v);
        return r;
    }
    }
}

// Handles "connection NAME host=... port=... unit=...". Port and unit keep the defaults of
// DbConnection when absent. The fields have their own short list here and do not pass through
// canonicalField.
void Parser::doConnection(const Statement& st)
{
    if (st.tokens.size() < 2 || !st.tokens[1].key.empty())
        fail(st.line, "", "connection needs a name");
    DbConnection c;
    c.name = st.tokens[1].value;
    c.line = st.line;
    if (!validName(c.name))
        fail(st.line, "", "bad connection name '" + c.name + "'");
    if (m_config.connections.count(c.name))
        fail(st.line, "", "duplicate connection '" + c.name + "' (first declared at line "
                              + std::to_string(m_config.connections[c.name].line) + ")");
    std::set<std::string> seen;
    for (std::size_t k = 2; k < st.tokens.size(); ++k) {
        const Token& t = st.tokens[k];
        if (t.key.empty())
            fail(st.line, "", "expected field=value, found '" + t.value + "'");
        if (!seen.insert(t.key).second)
            fail(st.line, "", "field '" + t.key + "' given twice");
        const Field f{t.value, t.quoted, st.line};
        if (t.key == "host") {
            // Accepts a dotted IPv4 address only. inet_pton does no name lookup, so a host name is
            // an error.
            in_addr a{};
            if (inet_pton(AF_INET, t.value.c_str(), &a) != 1)
                fail(st.line, "", "bad host '" + t.value + "' (a dotted IPv4 address)");
            c.host = t.value;
        } else if (t.key == "port") {
            c.port = static_cast<int>(parseInteger(f, "port", "", 1, 65535));
        } else if (t.key == "unit") {
            c.unitId = static_cast<int>(parseInteger(f, "unit", "", 0, 255));
        } else {
            fail(st.line, "", "unknown field '" + t.key + "'");
        }
    }
    // An empty host= has already failed the address test, so this catches a connection without the
    // field.
    if (c.host.empty())
        fail(st.line, "", "connection '" + c.name + "' needs host=");
    m_config.connections[c.name] = c;
}

// Handles "block NUMBER refresh=... count=...". The block starts without variables; doVar appends
// them as they name it.
void Parser::doBlock(const Statement& st)
{
    if (st.tokens.size() < 2 || !st.tokens[1].key.empty())
        fail(st.line, "", "missing block number");
    const Field nf{st.tokens[1].value, false, st.line};
    const int number = static_cast<int>(parseInteger(nf, "block number", "", 1, 1000000));
    if (m_config.blocks.count(number))
        fail(st.line, "", "duplicate block " + std::to_string(number));
    // These values reach the VariableBlock when the statement leaves the fields out.
    int refresh = 0;
    int count = -1;
    std::set<std::string> seen;
    for (std::size_t k = 2; k < st.tokens.size(); ++k) {
        const Token& t = st.tokens[k];
        if (t.key.empty())
            fail(st.line, "", "expected field=value, found '" + t.value + "'");
        if (!seen.insert(t.key).second)
            fail(st.line, "", "field '" + t.key + "' given twice");
        const Field f{t.value, t.quoted, st.line};
        if (t.key == "refresh")
            refresh = static_cast<int>(parseInteger(f, "refresh", "", -1, 1000000));
        else if (t.key == "count")
            count = static_cast<int>(parseInteger(f, "count", "", -1, 1000000));
        else
            fail(st.line, "", "unknown field '" + t.key + "'");
    }
    m_config.blocks[number] = std::make_shared<VariableBlock>(number, refresh, count);
}

// Opens a section. Its fields are checked for name and duplicates here, while their values are
// checked when a variable inside uses them.
void Parser::doBegin(const Statement& st)
{
    m_sections.push_back(collectFields(st, 1, ""));
    m_sectionLines.push_back(st.line);
}

// Adds one choice to the variable of the preceding var statement, or to every member if that was a
// series. Further choice lines append in file order.
void Parser::doChoice(const Statement& st)
{
    if (m_lastVar.empty())
        fail(st.line, "", "choice without a preceding var");
    const std::string& var = m_lastVar.front()->name;
    if (m_lastVarHadChoicesField)
        fail(st.line, var, "choice lines and a choices= field on one variable");
    if (st.tokens.size() != 3 || !st.tokens[1].key.empty() || !st.tokens[2].key.empty())
        fail(st.line, var, "expected: choice VALUE \"TEXT\"");
    for (const auto& d : m_lastVar) {
        if (d->kind == PLC_STRING)
            fail(st.line, d->name, "a string variable has no choices");
        VariableDescr::choice_t c;
        // Numbers the choices from 0 in the order they are added.
        c.number = static_cast<int32_t>(d->choices.size());
        // The value is parsed per variable with its kind and decimals: "choice 2" on an int with
        // dec=1 is stored as 20.
        c.value.reset(parseValue(Field{st.tokens[1].value, false, st.line}, "choice value", *d));
        c.text = st.tokens[2].value;
        d->choices.push_back(c);
    }
}

// Handles "var NAME KIND field=value ...". It expands the name into its members, merges section
// defaults with the statement's own fields, then builds one VariableDescr per member. The results
// go to m_config.variables, the named block and m_lastVar.
void Parser::doVar(const Statement& st)
{
    if (st.tokens.size() < 3 || !st.tokens[1].key.empty() || !st.tokens[2].key.empty())
        fail(st.line, st.tokens.size() > 1 ? st.tokens[1].value : "", "expected: var NAME KIND field=value ...");
    const std::string pattern = st.tokens[1].value;
    const std::string kindWord = st.tokens[2].value;

    // Series "PREFIX{A..B}SUFFIX" or "{A..B:x}" (hexadecimal, upper case).
    struct Member {
        std::string name;
        // The number as written in the name, leading zeros included. It replaces {n} in field
        // values.
        std::string number;
    };
    std::vector<Member> members;
    const std::size_t ob = pattern.find('{');
    if (ob == std::string::npos) {
        if (pattern.find('}') != std::string::npos || !validName(pattern))
            fail(st.line, pattern, "bad variable name");
        members.push_back({pattern, ""});
    } else {
        const std::size_t cb = pattern.find('}', ob);
        const std::size_t dots = pattern.find("..", ob);
        if (cb == std::string::npos || dots == std::string::npos || dots > cb
            || pattern.find('{', ob + 1) != std::string::npos
            || pattern.find('}', cb + 1) != std::string::npos)
            fail(st.line, pattern, "bad series (expected NAME{A..B})");
        std::string a = pattern.substr(ob + 1, dots - ob - 1);
        std::string b = pattern.substr(dots + 2, cb - dots - 2);
        bool hex = false;
        // The :x suffix sits at the end of the upper bound and has to be cut off before the bounds
        // are parsed. It applies to both of them.
        if (b.size() > 2 && b.compare(b.size() - 2, 2, ":x") == 0) {
            hex = true;
            b.resize(b.size() - 2);
        }
        const auto parseBound = [&](const std::string& s, long long& v) {
            // Eight characters at most, so strtoll cannot overflow even for hexadecimal bounds.
            if (s.empty() || s.size() > 8)
                return false;
            for (char c : s)
                if (!(std::isdigit(static_cast<unsigned char>(c)) || (hex && std::isxdigit(static_cast<unsigned char>(c)))))
                    return false;
            v = std::strtoll(s.c_str(), nullptr, hex ? 16 : 10);
            return true;
        };
        long long from = 0, to = 0;
        // The range may not run backwards and is limited to 100000 members.
        if (!parseBound(a, from) || !parseBound(b, to) || to < from || to - from >= 100000)
            fail(st.line, pattern, "bad series range");
        const std::string prefix = pattern.substr(0, ob);
        const std::string suffix = pattern.substr(cb + 1);
        for (long long n = from; n <= to; ++n) {
            char buf[32];
            // The length of the lower bound as written sets the minimum width. {08..11} gives 08,
            // 09, 10, 11, {8..11} gives 8, 9, 10, 11, and {0A..0C:x} gives 0A, 0B, 0C.
            std::snprintf(buf, sizeof buf, hex ? "%0*llX" : "%0*lld", static_cast<int>(a.size()), n);
            const std::string name = prefix + buf + suffix;
            if (!validName(name))
                fail(st.line, name, "bad variable name");
            members.push_back({name, buf});
        }
    }

    int32_t kind = 0;
    int strKind = 0;
    if (kindWord == "bool")
        kind = PLC_BOOL;
    else if (kindWord == "int")
        kind = PLC_INT32;
    else if (kindWord == "uint")
        kind = PLC_UINT32;
    else if (kindWord == "real")
        kind = PLC_REAL;
    else if (kindWord == "string")
        kind = PLC_STRING;
    else if (kindWord == "cstring") {
        // A C string has the kind of an int and is told apart by strKind 2. Tests for real numbers
        // below therefore have to look at strKind as well as kind.
        kind = PLC_INT32;
        strKind = 2;
    } else
        fail(st.line, members.front().name, "unknown kind '" + kindWord + "'");

    const FieldMap own = collectFields(st, 3, members.front().name);
    // Section defaults that do not apply to this kind are left out; the variable's own
    // fields are checked strictly below.
    const bool isNumber = kind != PLC_STRING && strKind != 2;
    // Decides which inherited fields suit this kind, so one section can surround mixed variables.
    // A section's max= is dropped for a bool or a string, whereas max= written on a string
    // variable itself is an error.
    const auto applies = [&](const std::string& key) {
        if (key == "dec")
            return isNumber && kind != PLC_BOOL;
        if (key == "len")
            return strKind == 2;
        if (key == "regs")
            return isNumber && kind != PLC_REAL;
        if (key == "min" || key == "max" || key == "minref" || key == "maxref" || key == "diff")
            return isNumber && kind != PLC_BOOL;
        if (key == "choices")
            return isNumber;
        if (key == "remote" || key == "addr" || key == "step")
            return kind != PLC_STRING;
        return true;
    };
    FieldMap merged;
    // Later assignments win, so an inner section overrides an outer one and the variable's own
    // fields, merged last, override both.
    for (const FieldMap& sec : m_sections)
        for (const auto& kv : sec)
            if (applies(kv.first))
                merged[kv.first] = kv.second;
    for (const auto& kv : own)
        merged[kv.first] = kv.second;

    m_lastVar.clear();
    m_lastVarHadChoicesField = merged.count("choices") != 0;
    // A range with a single member such as {5..5} still counts as a series, so its placeholders
    // are replaced too.
    const bool series = members.size() > 1 || ob != std::string::npos;

    for (std::size_t pos = 0; pos < members.size(); ++pos) {
        const Member& m = members[pos];
        const std::string& name = m.name;
        // A fresh copy per member, because the placeholders are replaced in place. For V{03..05}
        // the second member sees {n} as 04 and {i} as 1.
        FieldMap f = merged;
        if (series)
            for (auto& kv : f)
                kv.second.value = replaceAll(replaceAll(kv.second.value, "{n}", m.number), "{i}",
                                             std::to_string(pos));
        // Ask this before using f[...], since the subscript inserts a missing key and would make a
        // later has() true.
        const auto has = [&](const char* k) { return f.count(k) != 0; };

        const auto prev = m_names.find(name);
        if (prev != m_names.end())
            fail(st.line, name, "duplicate variable (first declared at line "
                                    + std::to_string(prev->second) + ")");
        m_names[name] = st.line;

        auto d = std::make_shared<VariableDescr>();
        // The index equals the position in m_config.variables. That holds because the loop pushes
        // exactly one entry per member at its end; minRef and maxRef rely on it.
        d->index = static_cast<int32_t>(m_config.variables.size());
        d->kind = kind;
        d->name = name;
        d->strKind = strKind;
        d->declLine = st.line;
        d->defaultValue.reset(VariableValue(kind));
        d->minValue.reset(VariableValue(kind));
        d->maxValue.reset(VariableValue(kind));

        // dec and len come first: parseValue needs the decimals for default, min, max and choices,
        // and the length limits the default of a C string.
        if (has("dec")) {
            if (kind == PLC_BOOL || kind == PLC_STRING || strKind == 2)
                fail(f["dec"].line, name, "dec= on a " + kindWord + " variable");
            d->decimals = static_cast<int32_t>(parseInteger(f["dec"], "dec", name, -9, 9));
        }
        if (has("len")) {
            if (strKind != 2)
                fail(f["len"].line, name, "len= on a variable that is not a cstring");
            d->strInfo[0] = static_cast<int32_t>(parseInteger(f["len"], "len", name, 2, 250));
        } else if (strKind == 2) {
            d->strInfo[0] = 64;
        }
        std::string cdefault;
        if (has("default")) {
            if (strKind == 2) {
                cdefault = f["default"].value;
                // One byte of the length is kept back, so len=64 allows a default of 63 bytes. The
                // size counts bytes, not characters, which matters for UTF-8 text.
                if (static_cast<int>(cdefault.size()) > d->strInfo[0] - 1)
                    fail(f["default"].line, name, "default longer than len-1 bytes");
            } else {
                d->defaultValue.reset(parseValue(f["default"], "default", *d));
            }
        }
        const bool numeric = kind != PLC_STRING && strKind != 2;
        for (const char* k : {"min", "max", "minref", "maxref"})
            if (has(k) && !numeric)
                fail(f[k].line, name, std::string(k) + "= on a " + kindWord + " variable");
        if (has("min")) {
            d->minValue.reset(parseValue(f["min"], "min", *d));
            d->hasMin = true;
        }
        if (has("max")) {
            d->maxValue.reset(parseValue(f["max"], "max", *d));
            d->hasMax = true;
        }
        // Only the name is stored, since the variable may be declared further down.
        // resolveReferences turns it into an index.
        if (has("minref")) {
            d->minRefName = f["minref"].value;
            d->hasMin = true;
        }
        if (has("maxref")) {
            d->maxRefName = f["maxref"].value;
            d->hasMax = true;
        }
        // Without an upper limit the keypad's bound is the largest value of the kind.
        if (numeric && !d->hasMax)
            d->maxValue.reset(largestOfKind(kind));
        // Asks has("min") and not hasMin, because a reference also sets hasMin without giving a
        // value that could be compared here.
        if (has("min") && has("max") && d->minValue.asDouble() > d->maxValue.asDouble())
            fail(f["max"].line, name, "min is above max");
        if (has("default") && numeric) {
            const double v = d->defaultValue.asDouble();
            if ((has("min") && v < d->minValue.asDouble()) || (has("max") && v > d->maxValue.asDouble()))
                fail(f["default"].line, name, "default outside min..max");
        }
        bool difference = false;
        if (has("diff")) {
            const std::string& v = f["diff"].value;
            if (v == "1" || v == "true" || v == "on")
                difference = true;
            else if (!(v == "0" || v == "false" || v == "off"))
                fail(f["diff"].line, name, "bad boolean '" + v + "' for diff");
            // A section's difference mark passes over its variables without a unit.
            if (difference && !has("unit")) {
                // Only a diff= written on the variable itself makes the missing unit an error.
                if (own.count("diff"))
                    fail(f["diff"].line, name, "diff= without unit=");
                difference = false;
            }
        }
        if (has("unit")) {
            const std::string& u = f["unit"].value;
            if (u.empty())
                fail(f["unit"].line, name, "empty unit");
            // A unit is looked up separately for readings and for differences. Its factor and
            // offset are then copied into the description.
            d->nativeUnit = difference ? DisplayUnitManager::Instance()->differenceUnit(u)
                                       : DisplayUnitManager::Instance()->unit(u);
            d->unitText = u;
            d->unitScale[0] = d->nativeUnit->factor();
            d->unitScale[1] = d->nativeUnit->offset();
        }
        if (has("level"))
            d->levels[3] = static_cast<int32_t>(parseInteger(f["level"], "level", name, -1, 1000));
        // The letters combine as bits, r being 1 and w being 2, so rw is 3. Other text has to be a
        // number from 0 to 255.
        if (has("access")) {
            const std::string& a = f["access"].value;
            if (a == "r")
                d->access = 1;
            else if (a == "w")
                d->access = 2;
            else if (a == "rw")
                d->access = 3;
            else
                d->access = static_cast<uint32_t>(parseInteger(f["access"], "access", name, 0, 255));
        }
        // Falls back to the name. A valid name is not empty and holds no angle bracket, so the two
        // errors below can only concern a descr field that was given.
        d->description = has("descr") ? f["descr"].value : name;
        if (d->description.find_first_of("<>") != std::string::npos)
            fail(f["descr"].line, name, "'<' or '>' in the description");
        if (d->description.empty())
            fail(f["descr"].line, name, "empty description");
        if (has("help"))
            d->helpText = f["help"].value;
        if (has("recipe")) {
            std::string list = f["recipe"].value;
            std::size_t p = 0;
            // Using <= makes the loop see an empty last item, so "a,b," fails like "a,,b" does.
            // Blanks are not trimmed and would fail the name test, while repeated types are
            // dropped silently.
            while (p <= list.size()) {
                std::size_t c = list.find(',', p);
                if (c == std::string::npos)
                    c = list.size();
                const std::string t = list.substr(p, c - p);
                if (!validName(t))
                    fail(f["recipe"].line, name, "bad recipe type '" + t + "'");
                if (!d->hasRecipeType(t))
                    d->recipeTypes.push_back(t);
                p = c + 1;
            }
        }
        if (has("choices")) {
            if (!numeric && kind != PLC_BOOL)
                fail(f["choices"].line, name, "choices= on a " + kindWord + " variable");
            const std::string& list = f["choices"].value;
            std::size_t p = 0;
            // Value for the next item without one of its own. "Off|5:Low|High" gives 0, 5 and 6.
            int next = 0;
            while (p <= list.size()) {
                std::size_t c = list.find('|', p);
                if (c == std::string::npos)
                    c = list.size();
                std::string item = list.substr(p, c - p);
                p = c + 1;
                std::string valueText = std::to_string(next);
                const std::size_t colon = item.find(':');
                long long explicitValue = 0;
                // The part before a colon counts as a value only if it is a whole number.
                // Otherwise the colon belongs to the text, as in "Mode: auto".
                if (colon != std::string::npos && parseLongLong(item.substr(0, colon), explicitValue)) {
                    valueText = item.substr(0, colon);
                    item = item.substr(colon + 1);
                }
                VariableDescr::choice_t ch;
                ch.number = static_cast<int32_t>(d->choices.size());
                // Goes through parseValue, so automatic values are scaled by the decimals too, and
                // a third automatic choice on a bool fails because "2" is no boolean.
                ch.value.reset(parseValue(Field{valueText, false, f["choices"].line}, "choice value", *d));
                ch.text = item;
                long long raw = 0;
                parseLongLong(valueText, raw);
                d->choices.push_back(ch);
                next = static_cast<int>(raw) + 1;
            }
        }
        if (has("regs")) {
            if (!numeric || kind == PLC_REAL)
                fail(f["regs"].line, name, "regs= on a " + kindWord + " variable");
            d->remoteInfo.nRegisters = static_cast<int32_t>(parseInteger(f["regs"], "regs", name, 1, 2));
        } else {
            // A C string takes two bytes per register, rounded up: len=64 needs 32 registers and
            // len=5 needs 3. Other kinds default to two.
            d->remoteInfo.nRegisters = strKind == 2 ? (d->strInfo[0] + 1) / 2 : 2;
        }
        if (has("remote")) {
            const std::string& cn = f["remote"].value;
            // The connection is looked up now and its settings are copied below, so it has to
            // stand above the variable in the file.
            const auto c = m_config.connections.find(cn);
            if (c == m_config.connections.end())
                fail(f["remote"].line, name, "undefined connection '" + cn + "'");
            if (kind == PLC_STRING)
                fail(f["remote"].line, name, "a string variable cannot be remote (use cstring)");
            if (!has("addr"))
                fail(st.line, name, "remote variable without addr=");
            const long long base = parseInteger(f["addr"], "addr", name, 0, 65535);
            long long step = d->remoteInfo.nRegisters;
            if (has("step"))
                step = parseInteger(f["step"], "step", name, 0, 65535);
            // Members follow each other by step, by default the size of one member. With addr=100
            // and two registers, the fourth member (pos 3) gets 106. This is added even when addr
            // itself contains a placeholder.
            const long long addr = base + step * static_cast<long long>(pos);
            // Tests the last register used, not the first: two registers at 65534 fit, at 65535
            // they do not.
            if (addr + d->remoteInfo.nRegisters - 1 > 65535)
                fail(st.line, name, "register address beyond 65535");
            d->remoteInfo.remote = true;
            d->remoteInfo.linkName = c->second.name;
            d->remoteInfo.host = c->second.host;
            d->remoteInfo.portNumber = c->second.port;
            d->remoteInfo.unitId = c->second.unitId;
            d->remoteInfo.registerAddress = static_cast<int32_t>(addr);
        } else if (has("addr") || has("step")) {
            fail(st.line, name, "addr= or step= without remote=");
        }
        if (has("block")) {
            const int bn = static_cast<int>(parseInteger(f["block"], "block", name, 1, 1000000));
            // Like connections, blocks must be declared first. The link is made in both
            // directions, the variable holding its block and the block listing the variable.
            const auto b = m_config.blocks.find(bn);
            if (b == m_config.blocks.end())
                fail(f["block"].line, name, "undefined block " + std::to_string(bn));
            d->block = b->second;
            b->second->append(d);
        }
        if (has("transform")) {
            if (f["transform"].value.empty())
                fail(f["transform"].line, name, "empty transform name");
            d->transformName = f["transform"].value;
        }
        m_config.variables.push_back(d);
        // Pushed for every variable, empty unless it is a C string with a default, to keep this
        // vector parallel to variables.
        m_config.cstringDefaults.push_back(cdefault);
        m_lastVar.push_back(d);
    }
}

// Replaces the names from minref and maxref by variable indexes. It runs after all statements, so
// a limit may refer to a variable declared later.
void Parser::resolveReferences()
{
    std::unordered_map<std::string, int> index;
    for (const auto& d : m_config.variables)
        index[d->name] = d->index;
    for (const auto& d : m_config.variables) {
        if (!d->minRefName.empty()) {
            const auto it = index.find(d->minRefName);
            if (it == index.end())
                fail(d->declLine, d->name, "undefined variable '" + d->minRefName + "' in minref");
            d->minRef = it->second;
        }
        if (!d->maxRefName.empty()) {
            const auto it = index.find(d->maxRefName);
            if (it == index.end())
                fail(d->declLine, d->name, "undefined variable '" + d->maxRefName + "' in maxref");
            d->maxRef = it->second;
        }
    }
}

// Compares variables within one connection name only.
void Parser::checkRegisters()
{
    // Two remote variables of one connection must not share a register.
    std::map<std::string, std::vector<std::shared_ptr<VariableDescr>>> byLink;
    for (const auto& d : m_config.variables)
        if (d->remoteInfo.remote)
            byLink[d->remoteInfo.linkName].push_back(d);
    for (auto& kv : byLink) {
        auto& v = kv.second;
        // Sorted by address, comparing neighbours is enough: if no neighbours overlap, no other
        // pair does. At equal addresses the stable sort keeps declaration order.
        std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
            return a->remoteInfo.registerAddress < b->remoteInfo.registerAddress;
        });
        for (std::size_t i = 1; i < v.size(); ++i) {
            const auto& a = v[i - 1];
            const auto& b = v[i];
            // The first address after a must not lie beyond the start of b. Two registers at 100
            // end before 102, so a variable at 101 is refused and one at 102 is accepted.
            if (a->remoteInfo.registerAddress + a->remoteInfo.nRegisters > b->remoteInfo.registerAddress) {
                // Address order says nothing about file order, so the indexes decide which
                // variable is reported and which one is named as already there.
                const auto& later = a->index > b->index ? a : b;
                const auto& earlier = a->index > b->index ? b : a;
                fail(later->declLine, later->name,
                     "registers overlap those of '" + earlier->name + "' (line "
                         + std::to_string(earlier->declLine) + ")");
            }
        }
    }
}

// Dispatches on the first word of each statement, then does the checks that need the complete
// file.
DbConfig Parser::run(const std::string& text)
{
    for (const Statement& st : split(text)) {
        const Token& head = st.tokens.front();
        if (!head.key.empty() || head.quoted)
            fail(st.line, "", "expected a statement keyword");
        const std::string& kw = head.value;
        if (kw == "var")
            doVar(st);
        else if (kw == "choice")
            doChoice(st);
        else if (kw == "connection")
            doConnection(st);
        else if (kw == "block")
            doBlock(st);
        else if (kw == "begin")
            doBegin(st);
        else if (kw == "end") {
            if (st.tokens.size() != 1)
                fail(st.line, "", "'end' takes nothing");
            if (m_sections.empty())
                fail(st.line, "", "'end' without 'begin'");
            m_sections.pop_back();
            m_sectionLines.pop_back();
        } else
            fail(st.line, "", "unknown statement '" + kw + "'");
        // Other statements, begin and end included, cut the tie to the last variable, so a choice
        // line must follow its var or another choice directly. Blank and comment lines do not
        // matter, as they produce no statement.
        if (kw != "var" && kw != "choice")
            m_lastVar.clear();
    }
    // Sections nest, so the innermost open one is reported.
    if (!m_sections.empty())
        fail(m_sectionLines.back(), "", "'begin' without 'end'");
    // Needs the complete variable list, so it cannot move into the loop above.
    resolveReferences();
    checkRegisters();
    return std::move(m_config);
}

} // namespace

// Parses text already in memory. fileName is used for error messages and stored in the result;
// nothing is opened here. Removing the byte-order mark leaves line numbers unchanged, and an empty
// text gives a configuration without variables.
DbConfig DbConfigParser::parseText(const std::string& text, const std::string& fileName)
{
    // A leading byte-order mark (editors on some systems write one) is not part of the text.
    static const std::string kBom = "\xEF\xBB\xBF";
    Parser p(fileName);
    if (text.compare(0, kBom.size(), kBom) == 0)
        return p.run(text.substr(kBom.size()));
    return p.run(text);
}

DbConfig DbConfigParser::parseFile(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        throw ConfigError(path, 0, "", "cannot read the file: " + f.errorString().toStdString());
    const QByteArray data = f.readAll();
    // Refused up front because the parser hands values to C functions such as strtod and
    // inet_pton, which stop at a NUL and would see only part of the value.
    if (data.contains('\0'))
        throw ConfigError(path, 0, "", "the file holds NUL bytes");
    return parseText(data.toStdString(), path);
}

} // namespace Mivo
