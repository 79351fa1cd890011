// A file holds its channel's records back to back, and nothing else.
#include "engine/planning/vbrdata.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/numbers.h"

namespace kovra {
namespace {

// Answers requests to write, read, rewind, close and delete records in four channels, each kept in
// its own stdio file. vbrdata_control checks the channel number and hands the request to serve,
// where closing one channel and deleting all of them work in any state. For the rest, the
// channel's file pointer decides what is accepted: opening and deleting need a closed channel,
// while reading, writing and rewinding need an open one.
constexpr u32 channel_count = 4;
constexpr std::size_t longest_name = 255;

// `operations` has to stay the first member: callers hold only a pointer to it, and data_of casts
// that back to the whole object.
struct vbrdata {
    host_stream operations;
    std::FILE* files[channel_count];  ///< Null while the channel is closed.
    char name[longest_name + 1];
};

vbrdata& data_of(host_stream* object) {
    return *reinterpret_cast<vbrdata*>(object);
}

auto file_name(const vbrdata& data, u32 channel) {
    std::array<char, longest_name + 16> path{};
    std::snprintf(path.data(), path.size(), "%s.md%d", data.name, static_cast<int>(channel));
    return path;
}

void close_channel(vbrdata& data, u32 channel) {
    if (data.files[channel] != nullptr) std::fclose(data.files[channel]);
    data.files[channel] = nullptr;
}

bool serve_closed_channel(vbrdata& data, u32 channel, u32 request) {
    std::FILE*& file = data.files[channel];
    const auto path = file_name(data, channel);
    switch (request) {
        case vbr_open_write: file = std::fopen(path.data(), "wb"); return file != nullptr;
        case vbr_open_read: file = std::fopen(path.data(), "rb"); return file != nullptr;
        // Succeeds even when there was no file to remove.
        case vbr_delete: std::remove(path.data()); return true;
        default: return false;
    }
}

bool serve_open_channel(std::FILE* file, u32 request, void* record, u8 size) {
    switch (request) {
        case vbr_write_record:  // Flushed, or a full disk would go unnoticed.
            return std::fwrite(record, size, 1, file) == 1 && std::fflush(file) == 0;
        // A record cut short by the end of the file counts as a failure, as does a size of 0.
        case vbr_read_record: return std::fread(record, size, 1, file) == 1;
        case vbr_rewind: std::rewind(file); return true;
        default: return false;
    }
}

bool serve(vbrdata& data, u32 channel, u32 request, void* record, u8 size) {
    if (request == vbr_close) {
        close_channel(data, channel);
        return true;
    }
    if (request == vbr_delete_all) {
        // Closing comes first because some platforms refuse to remove a file that is still open.
        for (u32 each = 0; each < channel_count; ++each) {
            close_channel(data, each);
            serve_closed_channel(data, each, vbr_delete);
        }
        return true;
    }
    std::FILE* const file = data.files[channel];
    return file ? serve_open_channel(file, request, record, size)
                : serve_closed_channel(data, channel, request);
}

i32 vbrdata_control(host_stream* object, u32 channel, u32 request, void* record, u32 size) {
    if (channel >= channel_count) return -1;
    return serve(data_of(object), channel, request, record, static_cast<u8>(size)) ? 0 : -1;
}

void vbrdata_close(host_stream* object, u32 /*arg*/) {
    for (u32 channel = 0; channel < channel_count; ++channel) {
        close_channel(data_of(object), channel);
    }
}

void vbrdata_destroy(host_stream* object) {
    // Harmless after an earlier close, since close_channel leaves a null pointer behind.
    vbrdata_close(object, 0);
    std::free(object);
}

}  // namespace

vbrdata_ptr vbrdata_new(const char* name) {
    const std::size_t length = name ? std::strlen(name) : 0;
    if (length == 0 || length > longest_name) return nullptr;
    // Zeroed memory makes the file pointers null, so the channels start closed.
    auto* data = static_cast<vbrdata*>(std::calloc(1, sizeof(vbrdata)));
    if (data == nullptr) return nullptr;

    data->operations.control = vbrdata_control;
    data->operations.close_stream = vbrdata_close;
    data->operations.destroy = vbrdata_destroy;
    std::memcpy(data->name, name, length + 1);
    return vbrdata_ptr(&data->operations);
}

}  // namespace kovra
