// The DDE client: the conversations that a program opens with another
// program (a spreadsheet, a word processor) by service and topic, and the
// execute, poke and request transactions on them, over the transport of
// platform/dde.h. Conversations are numbered 1 to 100 for the language and
// belong to the program that opened them: another program cannot use them,
// and they are closed when their program ends (dde_terminate_all).
//
// Texts are given with a length (0: up to the terminator); trailing blanks
// are cut. Every operation gives 0 for a failure.
#pragma once

namespace quo {

inline constexpr int max_dde_conversations = 100;

// The owner of the conversations opened now: the running program, which
// the engine registers; none (null) until it does.
void set_dde_owner_hook(const void* (*owner)());

// A conversation with service and topic (at most 99 characters each): its
// number, or 0.
int dde_initiate(const char* service, int service_length, const char* topic, int topic_length);
// A command (at most 511 characters) sent on a conversation: 1 or 0.
int dde_execute(int conversation, const char* command, int length);
// Data (at most 511 characters) sent to an item (at most 79): 1 or 0.
int dde_poke(int conversation, const char* item, int item_length, const char* data, int data_length);
// The item's value into buffer, terminated, tabs made blanks and ended at
// the first other control character: 1, or 0 when it fails or does not fit.
int dde_request(int conversation, const char* item, int item_length, char* buffer, int buffer_size);
// Closes a conversation; the client's registration ends with the last one.
void dde_terminate(int conversation);
// Closes every conversation of the current owner (a program that ends).
void dde_terminate_all();
// The transport's last error, 0 while no client is registered.
int dde_error_status();

// Every conversation forgotten and the registration ended (for tests).
void reset_dde();

}  // namespace quo
