/* The fewest system calls an export can cost, as a plain loop: for each
 * "folder name" line of LIST, open DATA/folder/name.ini, read it to its
 * end, close it, open name.txt emptying it, write the values of its
 * "nickname = " lines (CR LF), close it. Seven calls for a small file.
 *
 *   floor DATA LIST */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static char in[1 << 16], out[1 << 16];

int main(int argc, char** argv) {
    if (argc != 3) return 64;
    FILE* list = fopen(argv[2], "rb");
    if (!list) return 1;
    char line[4096], path[8192], folder[2048], name[2048];
    while (fgets(line, sizeof line, list)) {
        if (sscanf(line, "%2047s %2047s", folder, name) != 2) continue;
        snprintf(path, sizeof path, "%s/%s/%s.ini", argv[1], folder, name);
        int fd = open(path, O_RDONLY);
        if (fd < 0) return 1;
        size_t size = 0;
        ssize_t got;
        while ((got = read(fd, in + size, sizeof in - size)) > 0) size += (size_t)got;
        close(fd);
        size_t used = 0;
        for (size_t start = 0; start < size;) {
            const char* end = memchr(in + start, '\n', size - start);
            size_t stop = end ? (size_t)(end - in) : size;
            if (stop - start > 11 && memcmp(in + start, "nickname = ", 11) == 0) {
                size_t value = stop - (start + 11) - (in[stop - 1] == '\r');
                memcpy(out + used, in + start + 11, value);
                used += value;
                out[used++] = '\r';
                out[used++] = '\n';
            }
            start = stop + 1;
        }
        snprintf(path, sizeof path, "%s.txt", name);
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || write(fd, out, used) != (ssize_t)used) return 1;
        close(fd);
    }
    fclose(list);
    return 0;
}
