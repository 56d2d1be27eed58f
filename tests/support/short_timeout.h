#pragma once
// Gives the MySQL connections that operations open from now on a read and
// write timeout of a few seconds, so that a test of a silent server does not
// wait minutes; the default comes back when the object goes.

#include <cstdlib>
#include <string>

namespace dede::testing {

class ShortTimeout {
public:
    explicit ShortTimeout(unsigned seconds = 2) {
        setenv("DEDE2NUVOK_MYSQL_TIMEOUT", std::to_string(seconds).c_str(), 1);
    }
    ~ShortTimeout() { unsetenv("DEDE2NUVOK_MYSQL_TIMEOUT"); }
    ShortTimeout(const ShortTimeout&) = delete;
    ShortTimeout& operator=(const ShortTimeout&) = delete;
};

}  // namespace dede::testing
