// The property setter shared by the device-level containers and the library items.
#pragma once

#include "AnsiString.h"

class AllProjectObjectBaseClassV0100;

// Which text refuses a change of a locked object.
enum class LockRefusal {
    LockMessage,    // "对象的属性被锁住，请解锁之后再重新编辑。"
    UnknownProperty // the unknown-property sentence
};

// SetPropertiy of these classes: a locked object refuses every title but 锁定属性 with
// its refusal text, the title, " = " and the value; then the shared part and the
// visible part; a title neither takes is reported with the class's
// "::EditTypeSelect(AnsiString asItem)" details. True when the value was taken.
bool SetContainerProperty(AllProjectObjectBaseClassV0100* object, const AnsiString& asItem,
                          const AnsiString& asValue, LockRefusal refusal);
