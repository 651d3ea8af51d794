/*
 * Builds the sealed-field list of the media servers once and returns that same object afterwards.
 */
#include "data/models/media_server_config.h"

#include "data/models/config_fields.h"
#include "data/models/media_server_fields.h"

namespace kestro {

const SecretFieldMap& mediaServerSecretFields() {
    static const SecretFieldMap fields = config_json::secretFieldMap(kMediaServerFields);
    return fields;
}

} // namespace kestro
