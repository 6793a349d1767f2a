// Objects that can be assigned to each other, told apart by their class name.
#pragma once

#include "Classes.h"

class TPersistent : public TObject {
public:
    // Every class of the drawing layer names itself; subclasses name themselves too.
    virtual const char* ClassName() const { return "TPersistent"; }
    // The exact class's name, letters compared without regard to case.
    bool ClassNameIs(const char* name) const;
    // Copies the source into this object; what cannot be copied leaves it unchanged.
    virtual void Assign(TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* dest);
};
