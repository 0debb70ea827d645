/* A qemu TCG plugin that counts the guest instructions executed between two
 * marker instructions, and in the whole process. The bench's measured
 * region on PowerPC opens with `xori 0,0,0` and closes with `xoris 0,0,0`:
 * no-ops no compiler emits. Every instruction adds one to a counter inline;
 * each marker takes a snapshot of it, so the region's count is exact.
 *
 *   qemu-ppc -plugin libregion_insns.so,out=FILE ...
 *
 * At exit FILE (or standard error) receives "region_insns N", "regions N"
 * and "total_insns N". Counting is for one thread at a time, as the bench
 * runs. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <qemu-plugin.h>

QEMU_PLUGIN_EXPORT int qemu_plugin_version = QEMU_PLUGIN_VERSION;

static const uint8_t kOpen[4] = {0x68, 0x00, 0x00, 0x00};  /* xori 0,0,0 */
static const uint8_t kClose[4] = {0x6c, 0x00, 0x00, 0x00}; /* xoris 0,0,0 */

static uint64_t executed;
static uint64_t openedAt;
static uint64_t inRegions;
static uint64_t regions;
static int inside;
static char outPath[4096];

static void regionOpens(unsigned int vcpu, void* data) {
    (void)vcpu;
    (void)data;
    openedAt = executed;
    inside = 1;
}

static void regionCloses(unsigned int vcpu, void* data) {
    (void)vcpu;
    (void)data;
    if (!inside) return;
    inRegions += executed - openedAt;
    ++regions;
    inside = 0;
}

static int isMarker(struct qemu_plugin_insn* insn, const uint8_t marker[4]) {
    return qemu_plugin_insn_size(insn) == 4 && memcmp(qemu_plugin_insn_data(insn), marker, 4) == 0;
}

static void translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn* insn = qemu_plugin_tb_get_insn(tb, i);
        if (isMarker(insn, kOpen))
            qemu_plugin_register_vcpu_insn_exec_cb(insn, regionOpens, QEMU_PLUGIN_CB_NO_REGS, NULL);
        else if (isMarker(insn, kClose))
            qemu_plugin_register_vcpu_insn_exec_cb(insn, regionCloses, QEMU_PLUGIN_CB_NO_REGS, NULL);
        qemu_plugin_register_vcpu_insn_exec_inline(insn, QEMU_PLUGIN_INLINE_ADD_U64, &executed, 1);
    }
}

static void exiting(qemu_plugin_id_t id, void* data) {
    (void)id;
    (void)data;
    char text[256];
    snprintf(text, sizeof text, "region_insns %llu\nregions %llu\ntotal_insns %llu\n",
             (unsigned long long)inRegions, (unsigned long long)regions, (unsigned long long)executed);
    FILE* out = outPath[0] ? fopen(outPath, "w") : NULL;
    if (out) {
        fputs(text, out);
        fclose(out);
    } else {
        qemu_plugin_outs(text);
    }
}

QEMU_PLUGIN_EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t* info, int argc,
                                           char** argv) {
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "out=", 4) == 0) snprintf(outPath, sizeof outPath, "%s", argv[i] + 4);
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, translated);
    qemu_plugin_register_atexit_cb(id, exiting, NULL);
    return 0;
}
