// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/datagen/sound/ogg_writer.h"
#include <algorithm>
#include <cstdio>
#include <vorbis/vorbisenc.h>

static void append_page(std::string& bytes, const ogg_page& page) {
    bytes.append((const char*)page.header, (size_t)page.header_len);
    bytes.append((const char*)page.body, (size_t)page.body_len);
}

// Drains every finished block through the encoder into pages.
static void drain_encoder(vorbis_dsp_state& dsp, vorbis_block& block, ogg_stream_state& stream, std::string& bytes) {
    ogg_packet packet;
    ogg_page page;
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (ogg_stream_pageout(&stream, &page)) append_page(bytes, page);
        }
    }
}

static bool encode(std::string& bytes, const Samples& left, const Samples* right, const OggSettings& settings,
                   const char* title) {
    int channels = right ? 2 : 1;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, SOUND_RATE, settings.quality) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", title);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, (int)settings.serial);

    ogg_packet header, header_comment, header_code;
    vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &header_comment);
    ogg_stream_packetin(&stream, &header_code);
    ogg_page page;
    // the headers get pages of their own, so audio starts on a fresh page
    while (ogg_stream_flush(&stream, &page)) append_page(bytes, page);

    const size_t chunk = 4096;
    for (size_t at = 0; at < left.size(); at += chunk) {
        size_t count = std::min(chunk, left.size() - at);
        float** buffer = vorbis_analysis_buffer(&dsp, (int)count);
        for (size_t i = 0; i < count; i++) buffer[0][i] = std::clamp(left[at + i], -1.0f, 1.0f);
        if (right)
            for (size_t i = 0; i < count; i++) buffer[1][i] = std::clamp((*right)[at + i], -1.0f, 1.0f);
        vorbis_analysis_wrote(&dsp, (int)count);
        drain_encoder(dsp, block, stream, bytes);
    }
    // end of stream: the last page carries the exact sample count
    vorbis_analysis_wrote(&dsp, 0);
    drain_encoder(dsp, block, stream, bytes);
    while (ogg_stream_flush(&stream, &page)) append_page(bytes, page);

    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

bool write_ogg(const std::string& path, const Samples& left, const Samples* right, const OggSettings& settings,
               const char* title) {
    if (right && right->size() != left.size()) {
        fprintf(stderr, "velmora-datagen: %s: channels of different lengths\n", path.c_str());
        return false;
    }
    std::string bytes;
    if (!encode(bytes, left, right, settings, title)) {
        fprintf(stderr, "velmora-datagen: %s: the Vorbis encoder refused its settings\n", path.c_str());
        return false;
    }
    // write beside the target and rename, so a failed run never leaves half a file
    std::string temporary = path + ".tmp";
    FILE* file = fopen(temporary.c_str(), "wb");
    bool written = file && fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && fclose(file) != 0) written = false;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        fprintf(stderr, "velmora-datagen: cannot write %s\n", path.c_str());
        remove(temporary.c_str());
        return false;
    }
    return true;
}
