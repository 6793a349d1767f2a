/*
 * Sets one property by its title, trying the lock first, then the shared part, then the visible
 * part, and reporting a title that neither takes.
 */
#include "ContainerProperties.h"

#include "AllProjectObjectBaseClassV0100.h"
#include "Forms.h"
#include "WinTypes.h"

bool SetContainerProperty(AllProjectObjectBaseClassV0100* object, const AnsiString& asItem,
                          const AnsiString& asValue, LockRefusal refusal) {
    const auto id = static_cast<uint16_t>(AllProjectObjectBaseClassV0100::GetPropertiyType(asItem));
    // The lock property itself passes, or a locked object could not be unlocked through this
    // function.
    if (object->Locked && id != ptLocked) {
        if (refusal == LockRefusal::LockMessage)
            Application->MessageBox("对象的属性被锁住，请解锁之后再重新编辑。" + asItem + " = " +
                                        asValue,
                                    "System Warning", MB_OK);
        else
            object->ReportUnknownProperty(asItem, " = " + asValue);
        return false;
    }
    // The visible part runs only if the shared part refuses.
    if (object->SetPropertiyValue(id, asValue) || object->SetVisiblePropertiy(id, asValue))
        return true;
    object->ReportUnknownProperty(asItem, AnsiString("\r\n") + object->ClassName() +
                                              "::EditTypeSelect(AnsiString asItem)");
    return false;
}
