/*
 * Copies variable descriptors and answers questions about them, such as translated texts, column
 * names, recipe types and the choice that matches a value. Assignment is written out by hand
 * because plain value assignment insists on equal kinds. The block and the native unit are
 * optional shared objects, so the methods that read them fall back to 0 when the pointer is empty.
 */
#include "variabledescr.h"

#include "displayunit.h"
#include "variableblock.h"

#include <QObject>

#include <algorithm>

namespace Mivo {

// A field added to the class must be added here too. The copy constructor is defaulted and picks
// it up by itself, but this operator would silently keep the old content.
VariableDescr& VariableDescr::operator=(const VariableDescr& o)
{
    if (this == &o)
        return *this;
    // Member by member in declaration order. Values of another kind are replaced rather
    // than assigned, so that any descriptor can be assigned to any other one.
    index = o.index;
    kind = o.kind;
    name = o.name;
    description = o.description;
    // reset() takes over the kind together with the value, where operator= would assert if, say,
    // an INT descriptor received a REAL one.
    defaultValue.reset(o.defaultValue);
    flagA = o.flagA;
    access = o.access;
    decimals = o.decimals;
    minValue.reset(o.minValue);
    maxValue.reset(o.maxValue);
    minRef = o.minRef;
    maxRef = o.maxRef;
    minRefName = o.minRefName;
    maxRefName = o.maxRefName;
    hasMin = o.hasMin;
    hasMax = o.hasMax;
    std::copy(std::begin(o.levels), std::end(o.levels), std::begin(levels));
    flagB = o.flagB;
    helpText = o.helpText;
    recipeTypes = o.recipeTypes;
    remoteInfo = o.remoteInfo;
    {
        std::vector<choice_t> copy(o.choices); // copy-constructed: no cross-kind assignment
        choices.swap(copy);
    }
    transformName = o.transformName;
    transformIn = o.transformIn;
    transformOut = o.transformOut;
    flagC = o.flagC;
    strKind = o.strKind;
    std::copy(std::begin(o.strInfo), std::end(o.strInfo), std::begin(strInfo));
    checks = o.checks;
    declLine = o.declLine;
    // Only the pointer is copied, so both descriptors refer to one block and see the same refresh
    // settings.
    block = o.block;
    flagD = o.flagD;
    nativeUnit = o.nativeUnit;
    unitText = o.unitText;
    std::copy(std::begin(o.unitScale), std::end(o.unitScale), std::begin(unitScale));
    return *this;
}

QString VariableDescr::trDescription() const
{
    // The variable name is passed as the disambiguation, so the same source text can be translated
    // differently for two variables.
    return QObject::tr(description.c_str(), name.c_str());
}

QString VariableDescr::trHelpText() const
{
    return QObject::tr(helpText.c_str(), name.c_str());
}

int VariableDescr::unitKind() const
{
    return nativeUnit ? static_cast<int>(nativeUnit->kind()) : 0;
}

int32_t VariableDescr::blockNumber() const
{
    return block ? block->number() : 0;
}

std::string VariableDescr::kindStr() const
{
    switch (kind) {
    case PLC_BOOL:
        return "BOOL";
    case PLC_INT32:
        return "INT";
    case PLC_UINT32:
        return "UINT";
    case PLC_REAL:
        return "REAL";
    case PLC_STRING:
        return "STRING";
    default:
        // A kind without a name here is shown as its number.
        return std::to_string(kind);
    }
}

std::string VariableDescr::strKindStr() const
{
    return std::to_string(strKind);
}

int VariableDescr::cStringLength() const
{
    return strInfo[0] > 0 ? strInfo[0] : 64;
}

bool VariableDescr::hasRecipeType(const std::string& type) const
{
    return std::find(recipeTypes.begin(), recipeTypes.end(), type) != recipeTypes.end();
}

int VariableDescr::choiceIndex(const VariableValue& v) const
{
    for (std::size_t i = 0; i < choices.size(); ++i) {
        const VariableValue& c = choices[i].value;
        // Values of the same kind are compared exactly, others as numbers, so an INT choice of 1
        // matches a UINT value of 1. The first match wins when several choices are equal.
        if (c.kind == v.kind ? c.equals(v) : c.asDouble() == v.asDouble())
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Mivo
