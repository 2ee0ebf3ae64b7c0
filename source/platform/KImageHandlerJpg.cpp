/*
 * Decodes JPEG bytes held in memory into 32-bit pixel words through libjpeg, and encodes pixel
 * words back to JPEG in a heap buffer that the caller then owns. A fatal library error goes to
 * onFatalError, which longjmps to the setjmp in decodeImage or encodeImage; that branch frees the
 * pixels or buffer and destroys the library object before returning false. Decoding reads through
 * a MemorySource that hands over the whole input at once. Encoding writes through jpeg_memory_dest
 * into one buffer whose size is fixed before compression starts.
 */
#include "platform/KImageHandlerJpg.h"

#include <csetjmp>
#include <cstring>

#include "platform/KPixelImage.h"
#include "platform/KSystem.h"

namespace {

// Cap on the library's working memory: 256 << 20 bytes, that is 256 MiB.
constexpr long kMaxLibraryMemory = 256L << 20;
// The most pixels a picture may declare for each byte of input; decodeImage uses it as a ceiling
// on decoding work.
constexpr uint64_t kMaxPixelsPerByte = 1024;

// The library keeps only a pointer to base. Because base is the first member, onFatalError can
// cast that pointer back to ErrorManager to reach jump.
struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Installed as error_exit. It must not return to the library, so after logging the formatted
// message it longjmps to the caller's cleanup branch.
void onFatalError(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  info->err->format_message(info, text);
  logError("Jpeg: library error: %s", text);
  longjmp(((ErrorManager*)info->err)->jump, 1);
}

// Warnings and trace messages are dropped, including the end-of-file warning raised by sourceFill.
void onMessage(j_common_ptr) {}

// base must stay the first member so that info->src can be cast back to MemorySource.
struct MemorySource {
  jpeg_source_mgr base;
  const JOCTET* data;
  size_t size;
  bool toldEnd;  // a damaged picture asks again and again: the line is written once per picture
};

// When the input runs out, these two bytes are fed in so that the library sees a normal
// end-of-image marker.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

// The whole input is offered in one go, so real data is never refilled later.
void sourceInit(j_decompress_ptr info) {
  MemorySource* source = (MemorySource*)info->src;
  source->base.next_input_byte = source->data;
  source->base.bytes_in_buffer = source->size;
}

// Called only after every input byte has been used. It raises the library's premature-EOF warning
// and supplies the end marker, then returns TRUE so that decoding finishes with what was read.
boolean sourceFill(j_decompress_ptr info) {
  MemorySource* source = (MemorySource*)info->src;
  if (!source->toldEnd) fprintf(stderr, "jmem_src: fill_input_buffer: should not be called.\n");
  source->toldEnd = true;
  WARNMS(info, JWRN_JPEG_EOF);
  info->src->next_input_byte = kEndOfImage;
  info->src->bytes_in_buffer = 2;
  return TRUE;
}

// A skip that runs past the buffer keeps refilling it with the two marker bytes. For 10 bytes left
// and count 15: 15 becomes 5, then 3, then 1, and the last byte of a marker is left.
void sourceSkip(j_decompress_ptr info, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = info->src;
  while ((size_t)count > source->bytes_in_buffer) {
    count -= (long)source->bytes_in_buffer;
    sourceFill(info);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= (size_t)count;
}

// Nothing to release: the input is the caller's and the manager lives in the library's pool.
void sourceTerm(j_decompress_ptr) {}

// base comes first so that info->dest can be cast back to MemoryDestination.
struct MemoryDestination {
  jpeg_destination_mgr base;
  JOCTET* buffer;
  size_t size;
};

// A missing buffer is a fatal library error. Otherwise the whole buffer is offered as free space.
void destinationInit(j_compress_ptr info) {
  MemoryDestination* destination = (MemoryDestination*)info->dest;
  if (!destination->buffer) {
    fprintf(stderr, "jmem_dest: init_destination: buffer not allocated\n");
    ERREXIT(info, JERR_BUFFER_SIZE);
  }
  destination->base.next_output_byte = destination->buffer;
  destination->base.free_in_buffer = destination->size;
}

// The buffer never grows. Filling it raises a fatal error, which longjmps out through
// onFatalError.
boolean destinationEmpty(j_compress_ptr info) {
  fprintf(stderr, "jmem_dest: empty_output_buffer: buffer should not ever be full\n");
  ERREXIT(info, JERR_BUFFER_SIZE);
  return FALSE;
}

// Only logs the byte count; encodeImage works the count out again from free_in_buffer.
void destinationTerm(j_compress_ptr info) {
  MemoryDestination* destination = (MemoryDestination*)info->dest;
  fprintf(stderr, "jmem_dest: term_destination: datacount %li\n",
          (long)(destination->size - destination->base.free_in_buffer));
}

}  // namespace

// The caller keeps ownership of buffer. The manager is taken from the permanent pool only when
// dest is still empty, and is freed along with the compressor.
void jpeg_memory_dest(j_compress_ptr compressor, JOCTET* buffer, size_t size) {
  if (!buffer) {
    fprintf(stderr, "jpeg_memory_dest: memory buffer needs to be allocated\n");
    ERREXIT(compressor, JERR_BUFFER_SIZE);
  }
  if (!compressor->dest)
    compressor->dest = (jpeg_destination_mgr*)(*compressor->mem->alloc_small)(
        (j_common_ptr)compressor, JPOOL_PERMANENT, sizeof(MemoryDestination));
  MemoryDestination* destination = (MemoryDestination*)compressor->dest;
  destination->base.init_destination = destinationInit;
  destination->base.empty_output_buffer = destinationEmpty;
  destination->base.term_destination = destinationTerm;
  destination->buffer = buffer;
  destination->size = size;
}

// On success image takes the pixels from allocatePixels. It returns false on a library error, on a
// size over the limits, or on an unsupported component count.
bool KImageHandlerJpg::decodeImage(const unsigned char* data, size_t size, KPixelImage* image) {
  jpeg_decompress_struct info;
  ErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = onFatalError;
  error.base.output_message = onMessage;
  // volatile so the assigned pointer is still seen after a longjmp. Before allocation it is null,
  // and delete[] of null does nothing.
  uint32_t* volatile pixels = nullptr;
  if (setjmp(error.jump)) {
    delete[] pixels;
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Everything after this point that fails in the library lands in the setjmp branch above.
  jpeg_create_decompress(&info);
  // The source manager sits in the library's permanent pool and is freed by
  // jpeg_destroy_decompress.
  MemorySource* source = (MemorySource*)(*info.mem->alloc_small)((j_common_ptr)&info, JPOOL_PERMANENT,
                                                                   sizeof(MemorySource));
  source->base.init_source = sourceInit;
  source->base.fill_input_buffer = sourceFill;
  source->base.skip_input_data = sourceSkip;
  source->base.resync_to_restart = jpeg_resync_to_restart;
  source->base.term_source = sourceTerm;
  source->base.next_input_byte = nullptr;
  source->base.bytes_in_buffer = 0;
  source->data = data;
  source->size = size;
  source->toldEnd = false;
  info.src = &source->base;
  // The library's own working memory (a progressive picture keeps all its coefficients) is capped, and the
  // declared size is checked before it allocates anything for the picture.
  info.mem->max_memory_to_use = kMaxLibraryMemory;
  // A damaged header ends through longjmp. TRUE makes a stream that holds only tables an error.
  jpeg_read_header(&info, TRUE);
  // Fixes the output dimensions now so the checks below see the final size before anything is
  // allocated.
  jpeg_calc_output_dimensions(&info);
  // Decoding costs time by the pixels: a picture may claim at most kMaxPixelsPerByte pixels for each byte of
  // the file (an all-grey picture made by the library itself takes 255), so a small file cannot ask for
  // seconds of work.
  if (!sizeAllowed(info.output_width, info.output_height) ||
      uint64_t(info.output_width) * info.output_height > uint64_t(size) * kMaxPixelsPerByte) {
    // Reached when sizeAllowed refuses the size, or for example when a 1,000-byte file declares
    // 1024 x 1024 = 1,048,576 pixels against a limit of 1,024,000. The product is taken in 64
    // bits.
    logWarning("Jpeg: picture of %ux%u is too large", info.output_width, info.output_height);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Output other than grey or three-component colour is refused, for example four components.
  if (info.out_color_components != 1 && info.out_color_components != 3) {
    logWarning("Jpeg: unsupported number of color components (%d)", info.out_color_components);
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Grey and colour rows are converted by the library straight into the pixel words (bytes blue, green, red,
  // alpha 255 in memory).
  info.out_color_space = JCS_EXT_BGRA;
  // Allocation follows start_decompress. An allocation failure goes through ERREXIT, so the setjmp
  // branch performs the cleanup.
  jpeg_start_decompress(&info);
  pixels = allocatePixels(info.output_width, info.output_height);
  if (!pixels) ERREXIT(&info, JERR_OUT_OF_MEMORY);
  // One scanline per call. Each row points at word scanline * width, four bytes per pixel, which
  // matches the BGRA output.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = (JSAMPROW)(pixels + (size_t)info.output_scanline * info.output_width);
    jpeg_read_scanlines(&info, &row, 1);
  }
  // Reads the trailing markers. The dimensions are copied out before the structure is destroyed.
  jpeg_finish_decompress(&info);
  image->width = (int32_t)info.output_width;
  image->height = (int32_t)info.output_height;
  jpeg_destroy_decompress(&info);
  // JPEG carries no alpha channel.
  image->hasAlpha = 0;
  image->highQuality = 1;
  image->format = 1;
  image->pixels = pixels;
  return true;
}

// Capacity is width * height * 6 + 4096 bytes, for example 64,096 for a 100 x 100 image. A stream
// larger than that is a fatal error raised in destinationEmpty.
bool KImageHandlerJpg::encodeImage(unsigned char** outData, size_t* outSize, KPixelImage* image, int quality) {
  if (!image || !image->pixels || image->format != 1 || image->width <= 0 || image->height <= 0) return false;
  const size_t width = (size_t)image->width, height = (size_t)image->height;
  const size_t capacity = width * height * 6 + 4096;
  // volatile so the setjmp branch still sees the buffer and can free it.
  JOCTET* volatile buffer = new JOCTET[capacity];
  jpeg_compress_struct info;
  ErrorManager error;
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = onFatalError;
  if (setjmp(error.jump)) {
    delete[] buffer;
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_memory_dest(&info, buffer, capacity);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  // Words hold red in bits 0-7, green 8-15, blue 16-23: bytes red, green, blue, unused in memory.
  info.input_components = 4;
  info.in_color_space = JCS_EXT_RGBX;
  // Defaults are chosen from in_color_space, so that field has to be set first.
  jpeg_set_defaults(&info);
  // TRUE limits the quantization tables to baseline values.
  jpeg_set_quality(&info, quality, TRUE);
  // TRUE writes a complete set of tables into the stream.
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(image->pixels + (size_t)info.next_scanline * width);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  *outSize = capacity - info.dest->free_in_buffer;
  *outData = buffer;
  // The byte count above is read from dest before destroy, because dest lives in the library's
  // pool.
  jpeg_destroy_compress(&info);
  return true;
}
