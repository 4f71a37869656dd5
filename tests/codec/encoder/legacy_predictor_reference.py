# The legacy predictor's analysis and prediction, transcribed with plain Python floats (doubles,
# no fused operations) in the order of the algorithm, as a receiver would compute them. The test
# appends calls of case(N, position, samples); each prints the autocorrelation, the errors, every
# coefficient row and the prediction, one number a line.

WINDOW = {
    16: [0.08695652173913043, 0.12642491252525995, 0.2380056122074956, 0.40240529503511346,
         0.5911977976236654, 0.7717391576455986, 0.9128121370854585, 0.9900239161823106,
         0.9900238889714945, 0.9128120826638263, 0.7717390896185584, 0.5911977193925692,
         0.40240522700807324, 0.23800553057504736, 0.12642485810362775, 0.08695652173913043],
    6: [0.08695652173913043, 0.40240529503511346, 0.9128121370854585,
        0.9128120826638263, 0.40240522700807324, 0.08695652173913043],
}
TINY = 2.2250738585072014e-308


def case(n, p, samples):
    w = [samples[(p + k) % n] for k in range(n)]
    for k in range(n):
        w[k] = w[k] * WINDOW[n][k]
    r = []
    for i in range(n):
        s = 0.0
        for j in range(n - i):
            s += w[j] * w[j + i]
        r.append(s)
    inv = 1.0 / n
    r = [x * inv for x in r]
    a = [[0.0] * n for _ in range(n)]
    e = [0.0] * n
    e[0] = r[0]
    for m in range(1, n):
        acc = 0.0
        for j in range(1, m):
            acc += a[m - 1][j] * r[m - j]
        k = (r[m] - acc) / (e[m - 1] + TINY)
        a[m][m] = k
        for j in range(1, m):
            a[m][j] = a[m - 1][j] - k * a[m - 1][m - j]
        e[m] = e[m - 1] * (1.0 - k * k)
    order, best = 0, e[0]
    for i in range(1, n):
        if best > e[i]:
            order, best = i, e[i]
    s = 0.0
    for j in range(order + 1):
        s += samples[(p - j) % n] * a[order][j]
    y = 1.5 if s > 1.5 else max(s, -1.5)
    for x in r + e:
        print(repr(x))
    for row in a:
        for x in row:
            print(repr(x))
    print(repr(y))
