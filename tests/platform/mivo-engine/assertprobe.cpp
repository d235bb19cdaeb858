// Runs one misuse of the engine's value type; the engine must abort with its assertion text.
#include "variablevalue.h"

#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    if (std::strcmp(argv[1], "assign") == 0) {
        Mivo::VariableValue a = Mivo::VariableValue::fromInt(1);
        const Mivo::VariableValue b = Mivo::VariableValue::fromString("text");
        a = b;
        return 0;
    }
    if (std::strcmp(argv[1], "discard") == 0) {
        Mivo::VariableValue a = Mivo::VariableValue::fromInt(1);
        a._discardIdString();
        return 0;
    }
    if (std::strcmp(argv[1], "same-kind") == 0) {
        Mivo::VariableValue a = Mivo::VariableValue::fromString("x");
        const Mivo::VariableValue b = Mivo::VariableValue::fromString("y");
        a = b;
        a._discardIdString();
        return a.str_id == -1 ? 0 : 1;
    }
    return 2;
}
