// The multi-pass data object as the encoder uses it, and what it accepts from there.
#pragma once

#include <optional>

#include "engine/planning/plan_ring.h"
#include "kovrenc/kovrenc.h"

namespace kovra {

/// One channel of the object: a sequence of records.
struct pass_channel {
    host_stream* object;
    u32 number;

    // NOLINTBEGIN(modernize-use-nodiscard): most failures only show as records missing later.
    bool open_for_reading() const { return send(vbr_open_read); }
    bool open_for_writing() const { return send(vbr_open_write); }
    bool write(two_pass_record record) const { return send(vbr_write_record, &record); }
    // NOLINTEND(modernize-use-nodiscard)
    void close() const { send(vbr_close); }

    [[nodiscard]] std::optional<two_pass_record> read() const {
        two_pass_record record{};
        return send(vbr_read_record, &record) ? std::optional(record) : std::nullopt;
    }

private:
    bool send(u32 request, two_pass_record* record = nullptr) const {
        return object->control(object, number, request, record, record ? sizeof *record : 0) == 0;
    }
};

/// Follows records in display order and tells whether this run can code what they describe. They
/// come from outside: a file may be damaged, or left by a run with other settings.
class record_checker {
public:
    record_checker() = default;
    record_checker(const gop_settings& gop, bool has_start_picture)
        : most_b_pictures_(gop.p_frame_distance - 1),
          intra_only_(gop.i_frame_distance == 1),
          has_reference_(has_start_picture) {}

    [[nodiscard]] bool accepts(const two_pass_record& record);

private:
    int most_b_pictures_ = 0;
    bool intra_only_ = false;
    bool has_reference_ = false;
    int b_pictures_ = 0;  ///< Since the last reference.
};

}  // namespace kovra
