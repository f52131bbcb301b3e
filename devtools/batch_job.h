// The background job tool (quobatch): runs one job apart from its caller, a
// 4GL program with quospl (queue s), an enquiry with quosql (queue q) or any
// command (queue c), and mails the job's output to the user.
//
//   quobatch -q s|q|c [-h directory] [-m] [-w] [-o file] [-z] program [arguments]
//
// Started without an output file for s or q, the tool starts a second copy
// of itself in a session of its own (-q letter -m and the job), which makes
// the output file, runs the job, waits for it and mails its output; the
// first copy ends at once, saying where the output goes. No queue is kept:
// every job starts when it is given. The tool has no window: its messages
// go to the standard error output.
#pragma once

namespace quo {

int batch_main(int argc, char** argv);

}  // namespace quo
