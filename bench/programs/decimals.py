import math
def store(v):
    m = abs(v) * 100
    w = math.floor(m)
    if m - w >= 0.49999998:
        w = w + 1
    return w / 100
b, r = 1000.0, 0.0003
for i in range(1, 5000001):
    b = store(b * (1 + r))
    if b > 5000:
        b = store(b - 4000)
print("%.2f" % b)
