// The library's own multi-pass data object, which keeps each channel in a file.
#pragma once

#include <memory>

#include "kovrenc/kovrenc.h"

namespace kovra {

struct vbrdata_release {
    void operator()(host_stream* object) const {
        object->close_stream(object, 0);
        object->destroy(object);
    }
};

using vbrdata_ptr = std::unique_ptr<host_stream, vbrdata_release>;

/// Channel c is the file `name`.mdc. Null when memory is short, or the name is not 1 to 255 long.
vbrdata_ptr vbrdata_new(const char* name);

}  // namespace kovra
