/* The customer-service library the game window binds at run time: four exports looked up by
 * name and a callback the library may call from any thread. This is the minimal form: it binds
 * nothing and reports nothing, so the system stays quiet, as it does when no service is there.
 * All texts are NUL-terminated 8-bit strings; the chat address it answers is UTF-8. */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#define LUMICHAT_EXPORT __attribute__((visibility("default")))

typedef int32_t (*LumichatNotice)(const char* text);

static LumichatNotice noticeCallback = NULL;

/* Binds the library to the service host `host` for site `site`; the other texts describe the
 * player and the game. Answers whether it is bound. */
LUMICHAT_EXPORT bool init(const char* host, const char* site, const char* group,
                          const char* account, const char* field5, const char* field3,
                          const char* field6, const char* field4, const char* field7,
                          const char* kind) {
  (void)host, (void)site, (void)group, (void)account, (void)field5, (void)field3, (void)field6,
      (void)field4, (void)field7, (void)kind;
  return false;
}

/* Sets the account the chat is for. Answers whether to go on. */
LUMICHAT_EXPORT bool setacc(const char* site, const char* group, const char* prefix,
                            const char* account) {
  (void)site, (void)group, (void)prefix, (void)account;
  return false;
}

/* Registers the callback for the library's notices. */
LUMICHAT_EXPORT void ongetlok(LumichatNotice callback) {
  noticeCallback = callback;
}

/* Answers the chat page address for the account, UTF-8; empty when there is none. */
LUMICHAT_EXPORT const char* setlnk(const char* site, const char* group, const char* player,
                                   const char* prefix, const char* account) {
  (void)site, (void)group, (void)player, (void)prefix, (void)account;
  return "";
}
