keys = []
x = 12345
for i in range(1, 200001):
    x = (x * 1103 + 12345) % 1000003
    keys.append((x, i))
keys.sort()
n = 0
c = 0
for v, s in keys:
    c += 1
    n += v % 1000 * (c % 100) + s % 7
print(n)
