// The operator's permission to use a data object in a query: 0 permitted,
// negative refused. The table permissions of the shared lib directory
// decide; a missing permissions file allows every object, an unreadable one
// refuses them all (message 21133).
#pragma once

namespace quo {

int check_query_permission(const char* object_name);

}  // namespace quo
