/*
 * Passes one segment of an update request to the parameter it names and closes the written record
 * with a separator.
 */
#include "web/update_request.h"

#include "params/param.h"
#include "params/web_client.h"
#include "settings/par_set.h"

bool handle_update_segment(ParSet& registry, WebClient& client, const int32_t* numbers, int inputCount,
                           uint16_t* out, int& pos) {
    if (!numbers || inputCount < 0) return false;
    Param* p = registry.GetParam(static_cast<int32_t>(static_cast<uint32_t>(numbers[0]) & 0xFFFFu));
    if (!p) return false;
    const int start = pos;
    bool result = p->WriteWebRecord(client, numbers, inputCount, out, pos);
    // An unchanged pos means no record, so no stray separator is added.
    if (pos != start) out[pos++] = kWebRecordSeparator;
    return result;
}
