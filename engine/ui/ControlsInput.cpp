// How the stock controls answer input events.
#include "engine/ui/DropdownField.h"
#include "engine/ui/SliderInt.h"
#include "engine/ui/Toggle.h"

namespace ql::engine {

void SliderInt::RegisterInput() {}
void Toggle::RegisterInput() {}
void DropdownField::RegisterInput() {}
void DropdownField::RegisterMenuInput() {}

}  // namespace ql::engine
