#pragma once
// A formula calculator: one muParser expression over named double
// variables. Every variable is bound to its stored value, so a new value
// is seen by the next evaluation without parsing the expression again.
// Names may hold any characters: each variable gets a generated parser
// name ("_v12") and expressions are rewritten to those names before they
// are parsed, so the parser's name characters never widen. The parser
// registers no function with side effects.
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include <muParser.h>

class ElementQtyCalculator
{
public:
    // Longer expressions are not parsed; they evaluate to 0.
    static constexpr int kMaxExpressionLength = 4096;

    ElementQtyCalculator();
    ~ElementQtyCalculator();
    ElementQtyCalculator(const ElementQtyCalculator &) = delete;
    ElementQtyCalculator &operator=(const ElementQtyCalculator &) = delete;

    // False, changing nothing, when the name is already a variable.
    bool defineVariable(const QString &name, double value);
    // Stores the value of a variable, defining it when new; always true.
    bool setVariable(const QString &name, double value);
    // The stored value of the variable, defined with 0 when new; valid until
    // the variables are cleared.
    double *variableSlot(const QString &name);
    bool hasVariable(const QString &name) const { return m_variables.count(name) != 0; }
    double variable(const QString &name) const;
    int variableCount() const { return int(m_variables.size()); }
    // Removes every variable, stored values and parser variables alike.
    void clearVariables();
    // Sets every variable to 0; all stay defined.
    void resetVariables();

    // Parse errors go to the debug output, never to the caller.
    void setExpression(const QString &expression);
    QString expression() const { return m_expression; }
    // The value over the current variables; 0 on any parser error.
    double evaluate()
    {
        if (m_stale || m_expressionTooLong)
            return evaluateAgain();
        try {
            return m_current->Eval();
        } catch (const mu::Parser::exception_type &e) {
            return failed(e);
        }
    }

    // Defines, with value 0, each quantity code of the element type in the
    // project's "element_type_quantity" (codes already defined are kept).
    void loadQuantityCodes(int elementTypeId);

private:
    // evaluate() after the names changed, or of a text too long
    double evaluateAgain();
    static double failed(const mu::Parser::exception_type &e);
    // Variables are numbered in the order they are defined ("_v1", "_v2"
    // ...; numbering starts again after clearVariables) and the n-th one is
    // stored in slot n, whose address never changes. A parser is kept per
    // rewritten text (up to kMaxParsers; later ones share one parser):
    // its text names slots only, so it stays right across clearVariables
    // and going back to an expression needs no parsing.
    static constexpr int kMaxParsers = 4096;
    mu::Parser *parserFor(const QString &expression);
    // Binds every slot named so far.
    void defineSlots(mu::Parser &parser);
    // The expression with every variable name (longest first, names that
    // look like parser names only where they stand alone) replaced by its
    // parser name.
    QString rewrite(const QString &expression) const;

    std::unique_ptr<mu::Parser> m_parser; // the parser of a text not kept
    QHash<QString, std::shared_ptr<mu::Parser>> m_parsers;
    // kept parsers by the text before rewriting, while the names stay
    QHash<QString, mu::Parser *> m_parserOfText;
    // The same tables of earlier name lists (defined in the same order, so
    // naming the same slots): taken up again when the names come back, as
    // when each element clears the names and sets its own.
    static constexpr int kKeptNameLists = 8;
    struct KeptTexts
    {
        QVector<QString> names;
        QHash<QString, mu::Parser *> parsers;
        quint32 list;
    };
    std::vector<KeptTexts> m_keptTexts;
    bool m_lookedForKept = false; // for the current names
    QVector<QString> m_names; // the variables in slot order
    // Moves m_parserOfText, when it holds any, beside the names, which are
    // about to change: they get a new list number.
    void keepParsedTexts();
    // The parser of a text under the current names, with the tables above.
    mu::Parser *lookUpParser(const QString &expression);
    // The parsers last found, by where a text keeps its characters and the
    // number of the name list: a text sharing them with the copy held here
    // is that text (the copy keeps them from being reused), so it needs no
    // hashing. Equal name lists taken up again keep their number.
    static constexpr int kTextSlots = 256;
    struct TextSlot
    {
        QString text;
        quint32 list = 0;
        mu::Parser *parser = nullptr;
    };
    std::vector<TextSlot> m_textSlots;
    quint32 m_list = 1, m_lists = 1; // the current name list's number, the last given
    mu::Parser *m_current = nullptr;
    std::map<QString, double *> m_variables;
    std::deque<double> m_slots;
    QList<QString> m_slotNames; // "_v1", "_v2" ... of the slots
    QHash<QString, QString> m_parserNames;
    QList<QString> m_namesByLength;
    int m_nameCounter = 0;
    QString m_expression;
    bool m_expressionTooLong = false;
    bool m_expressionSet = false;
    bool m_stale = false; // the current expression needs parsing again
};
