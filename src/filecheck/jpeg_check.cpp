#include "filecheck/jpeg_check.h"

// libjpeg's header needs the standard definitions before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace vpub {

namespace {

struct StrictErrors {
    jpeg_error_mgr manager{};
    std::jmp_buf jump{};
    char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void stop(j_common_ptr info) {
    auto* errors = reinterpret_cast<StrictErrors*>(info->err);
    info->err->format_message(info, errors->text);
    std::longjmp(errors->jump, 1);
}

// Warnings (level -1) are damage, but for those about the headers alone; trace messages
// (levels 0 and up) are not.
void warnOrTrace(j_common_ptr info, int level) {
    if (level >= 0) return;
    const int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    stop(info);
}

// Decodes the data; false when libjpeg stopped (the reason in `errors.text`). Nothing here may
// need its destructor run: a stop jumps out of libjpeg and past it.
bool decode(jpeg_decompress_struct& info, StrictErrors& errors, const unsigned char* data,
            unsigned long size, JDIMENSION& width, JDIMENSION& height) {
    if (setjmp(errors.jump)) return false;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    width = info.image_width;
    height = info.image_height;
    info.scale_num = 1;
    info.scale_denom = 8;
    jpeg_start_decompress(&info);
    // One row of the reduced picture at a time, in libjpeg's own memory (freed with it).
    JSAMPARRAY row =
        (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                  info.output_width * JDIMENSION(info.output_components), 1);
    while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, row, 1);
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

QString fnJpegProblem(QByteArrayView data, QSize expected) {
    if (data.size() < 4) return QStringLiteral("there is no JPEG data");
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const auto size = static_cast<unsigned long>(data.size());
    jpeg_decompress_struct info{};
    StrictErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = stop;
    errors.manager.emit_message = warnOrTrace;
    jpeg_create_decompress(&info);
    JDIMENSION width = 0, height = 0;
    const bool decoded = decode(info, errors, bytes, size, width, height);
    jpeg_destroy_decompress(&info);
    if (!decoded) return QString::fromLatin1(errors.text);
    if (expected.isValid() && (int(width) != expected.width() || int(height) != expected.height()))
        return QStringLiteral("the image is %1 x %2 pixels instead of %3 x %4")
            .arg(width)
            .arg(height)
            .arg(expected.width())
            .arg(expected.height());
    return {};
}

}  // namespace vpub
