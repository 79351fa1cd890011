// What the host lends an encoder: its allocator and its message functions.
#pragma once

#include <memory>
#include <new>
#include <type_traits>

#include "kovrenc/kovrenc.h"
#include "platform/numbers.h"

namespace kovra {

/// No member is ever null: construction fills in defaults.
struct host_services {
    kovra_message_function err_printf;
    kovra_message_function wrn_printf;
    kovra_message_function inf_printf;
    kovra_message_function prg_printf;
    void* (*malloc)(std::size_t);
    void (*free)(void*);
};

/// The host's function of that name, or `fallback` when it offers none.
template <class Function>
Function* host_function(resource_callback resources, const char* name, Function* fallback) {
    const kovra_function offered = resources ? resources(name) : nullptr;
    return offered ? reinterpret_cast<Function*>(offered) : fallback;
}

/// Gives memory back to the allocator it came from.
struct host_release {
    void (*free)(void*) = nullptr;

    template <class T>
    void operator()(T* object) const {
        std::destroy_at(object);
        free(object);
    }
};

/// Owns an object, or an array of plain records, in the host's memory.
template <class T>
using host_ptr = std::unique_ptr<T, host_release>;

/// The alignment that every allocator gives, 32-bit Windows included.
inline constexpr std::size_t host_alignment = 8;

/// A value-initialised object, or null.
template <class T>
host_ptr<T> host_new(const host_services& host) {
    static_assert(alignof(T) <= host_alignment);
    void* memory = host.malloc(sizeof(T));
    return {memory ? new (memory) T() : nullptr, {host.free}};
}

/// `count` zeroed records, or null.
template <class T>
host_ptr<T[]> host_new_array(const host_services& host, std::size_t count) {
    static_assert(alignof(T) <= host_alignment && std::is_trivially_destructible_v<T>);
    auto* records = static_cast<T*>(host.malloc(count * sizeof(T)));
    if (records) std::uninitialized_value_construct_n(records, count);
    return {records, {host.free}};
}

}  // namespace kovra
