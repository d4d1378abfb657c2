// Asio access to the bridge runtime, for the .cpp files that start work on it.
#pragma once

#include <boost/asio/io_context.hpp>

#include "core/ffi/ffi_runtime.h"

namespace corvane_ffi {

class RuntimeContext {
public:
    explicit RuntimeContext(boost::asio::io_context& io) : io_(io) {}
    boost::asio::io_context& io() { return io_; }

private:
    boost::asio::io_context& io_;
};

}  // namespace corvane_ffi
