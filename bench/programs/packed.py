import math
def store(v):
    m = abs(v) * 100
    w = math.floor(m)
    if m - w >= 0.49999998:
        w = w + 1
    if v < 0:
        w = -w
    return w / 100
p = z = t = 0.0
for i in range(1, 2000001):
    p = store(p + 0.37)
    z = store(z - 0.19)
    if p > 1000:
        t = store(t + p + z)
        p = store(p - 999.99)
        z = 0.0
print("%.2f" % t)
