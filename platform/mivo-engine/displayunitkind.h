#pragma once
// The unit kinds. The numbers are used literally by the panel.
namespace Mivo {

enum DisplayUnitKind : int {
    UNIT_NONE = 0,
    UNIT_LENGTH = 1,
    UNIT_SPEED = 5,
    UNIT_PRESSURE = 7,
    UNIT_TEMPERATURE = 8,
    UNIT_ACCELERATION = 9,
};

} // namespace Mivo
