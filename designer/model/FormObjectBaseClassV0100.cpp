#include "FormObjectBaseClassV0100.h"

FormObjectBaseClassV0100::FormObjectBaseClassV0100() {
    SetIdentity(otForm, "窗体对象类V1.0", ckHighContain, ilForm, "页", true);
}

void FormObjectBaseClassV0100::InitNewObjectDefaults() {
    InitCommonDefaults();
    PropertyForm = FormSetForm;
}
