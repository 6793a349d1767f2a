// A Qt path in the stand-ins' file name form.
#pragma once

#include "AnsiString.h"
#include "Gbk.h"

#include <QString>

inline AnsiString PathOf(const QString& path) {
    return vcl::FromNativePath(path.toStdString());
}
