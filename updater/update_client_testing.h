// Test-only switch of the update-service client: lets HTTPS requests accept a self-signed local
// certificate. The updater program never includes this header; certificate checks stay on there.
#pragma once

namespace updater::testing {

void allow_untrusted_certificates(bool allow);

}  // namespace updater::testing
