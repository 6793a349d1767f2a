// A form to put controls on; freed with the test.
#pragma once

#include "Forms.h"

struct ControlHost {
    TForm form{nullptr};
    template <class T> T* Add() {
        T* c = new T(&form);
        c->SetParent(&form);
        return c;
    }
};
