/* loading_host LIBRARY SWITCH STREAM: loads the library at run time and encodes twenty pictures. */
#include <stdio.h>

#include "system.h"

/* The type comes from the header's declaration and the lookup string from the same name, without a
   link-time reference to the function. It reads argv and so works only inside main. */
#define EXPORTED(name) ((__typeof__(&name))find_function(argv[1], #name))

static FILE* file;
static uint8_t buffer[4096];

/* A null stream has size 0, which makes get_buffer refuse any request above 0 bytes. */
static uint32_t buffer_size(host_stream* self) {
    return self ? sizeof buffer : 0;
}

static uint8_t* get_buffer(host_stream* self, uint32_t size) {
    return size <= buffer_size(self) ? buffer : NULL;
}

static uint32_t commit(host_stream* self, uint32_t count) {
    return (uint32_t)fwrite(get_buffer(self, count), 1, count, file);
}

static int32_t control(host_stream* self, uint32_t arg, uint32_t id, void* data, uint32_t size) {
    (void)self, (void)arg, (void)id, (void)data, (void)size;
    return 0;
}

int main(int argc, char** argv) {
    static uint8_t picture[64 * 48 * 4];
    host_stream out = {
        .get_buffer = get_buffer, .commit = commit, .buffer_size = buffer_size, .control = control};
    tarsk_settings settings;
    if (argc != 4 || (file = fopen(argv[3], "wb")) == NULL) return 1;
    /* The switch is set before the first EXPORTED loads the library. */
    set_dialog_switch(argv[2]);

    EXPORTED(kovraVideoDefaults)(&settings, video_type_dvd, 1);
    settings.horizontal_size = 64;
    settings.vertical_size = 48;
    encoder_instance* const encoder =
        EXPORTED(kovraVideoNew)(NULL, &settings, 0, mmx_mode_probe, 0, 0);
    /* A refusal still exits with 0 once the word is printed, so the caller has to read the output. */
    if (encoder == NULL) return puts("refused") < 0;

    int failed = EXPORTED(kovraVideoInit)(encoder, &out, 0, NULL);
    for (unsigned frame = 0; frame < 20 && !failed; ++frame) {
        /* A row is 64 * 4 = 256 bytes, so i / 256 is the row; each frame advances the pattern by 8
           bytes, or 2 pixels. */
        for (unsigned i = 0; i < sizeof picture; ++i)
            picture[i] = (uint8_t)((i + 8 * frame) * (i / 256));
        failed = EXPORTED(kovraVideoPut)(encoder, picture);
    }
    EXPORTED(kovraVideoDone)(encoder, 0);
    EXPORTED(kovraVideoFree)(encoder);
    printf("%s %d\n", fclose(file) != 0 || failed ? "failed" : "encoded",
           (int)settings.horizontal_size);
    return 0;
}
