// Objects that can be assigned to each other, told apart by their class name.
#pragma once

#if __has_include("System.h")
#include "System.h"
#else
class TObject {
public:
    TObject() = default;
    virtual ~TObject() = default;
    virtual const char* ClassName() const { return "TObject"; }
};
#endif

class TPersistent : public TObject {
public:
    const char* ClassName() const override { return "TPersistent"; }
    // The exact class's name, letters compared without regard to case.
    bool ClassNameIs(const char* name) const;
    // Copies the source into this object; what cannot be copied leaves it unchanged.
    virtual void Assign(TPersistent* source);

protected:
    virtual void AssignTo(TPersistent* dest);
};
