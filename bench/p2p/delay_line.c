/* A delay line for a forwarding namespace (the kernel here has no netem):
 * every packet that an NFQUEUE rule hands over is held for a fixed time and
 * then accepted, in arrival order. Usage: delay_line <milliseconds> [queue] */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>

#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>

#define RING (1u << 18)

struct line {
  int64_t delay_ns;
  uint32_t ids[RING];
  int64_t due[RING];
  uint32_t head, tail; /* held packets are ids[head..tail) */
  struct nfq_q_handle *q;
};

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

static int on_packet(struct nfq_q_handle *q, struct nfgenmsg *msg, struct nfq_data *nfa, void *data) {
  (void)msg;
  struct line *l = data;
  uint32_t id = ntohl(nfq_get_msg_packet_hdr(nfa)->packet_id);
  if (l->tail - l->head == RING) /* full: let it through at once rather than drop it */
    return nfq_set_verdict(q, id, NF_ACCEPT, 0, NULL);
  l->ids[l->tail % RING] = id;
  l->due[l->tail % RING] = now_ns() + l->delay_ns;
  l->tail++;
  return 0;
}

/* Accepts every packet that is due with one batch verdict (ids only grow). */
static void release_due(struct line *l) {
  int64_t now = now_ns();
  uint32_t last = 0;
  int any = 0;
  while (l->head != l->tail && l->due[l->head % RING] <= now) {
    last = l->ids[l->head % RING];
    l->head++;
    any = 1;
  }
  if (any)
    nfq_set_verdict_batch(l->q, last, NF_ACCEPT);
}

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s <milliseconds> [queue number]\n", argv[0]);
    return 2;
  }
  static struct line l;
  l.delay_ns = (int64_t)(atof(argv[1]) * 1e6);
  struct nfq_handle *h = nfq_open();
  if (!h) {
    perror("nfq_open");
    return 1;
  }
  l.q = nfq_create_queue(h, argc > 2 ? atoi(argv[2]) : 0, on_packet, &l);
  if (!l.q || nfq_set_mode(l.q, NFQNL_COPY_META, 0) < 0) {
    perror("nfq_create_queue");
    return 1;
  }
  nfq_set_queue_maxlen(l.q, RING);
  nfnl_rcvbufsiz(nfq_nfnlh(h), 64 << 20);
  int fd = nfq_fd(h);
  printf("ready\n");
  fflush(stdout);
  static char buf[1 << 16];
  for (;;) {
    release_due(&l);
    struct timespec wait = {1, 0}, *timeout = NULL;
    if (l.head != l.tail) {
      int64_t left = l.due[l.head % RING] - now_ns();
      if (left < 0)
        left = 0;
      wait.tv_sec = left / 1000000000;
      wait.tv_nsec = left % 1000000000;
      timeout = &wait;
    }
    struct pollfd p = {fd, POLLIN, 0};
    if (ppoll(&p, 1, timeout, NULL) <= 0)
      continue;
    for (;;) {
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOBUFS)
          perror("recv");
        break;
      }
      nfq_handle_packet(h, buf, (int)n);
    }
  }
}
