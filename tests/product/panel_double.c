/* Stands in for the settings dialog. It always edits the width; PANEL_ANSWER says what follows. */
#include <kovrenc/kovrenc.h>
#include <stdlib.h>
#include <string.h>

int kovraDialog(dialog_buffer* buffer, int first, int second, int third) {
    const char* const answer = getenv("PANEL_ANSWER");
    if (buffer->marker != -1 || first != 0 || second != 103 || third != 0) abort();
    buffer->settings.horizontal_size = strcmp(answer, "spoil") == 0 ? 4 : 48;
    return strcmp(answer, "refuse") == 0;
}
